/*
 * Runs credential operations on the platform's store one after another. read, write and remove
 * each put a closure in the queue that creates and starts a QtKeychain job. The job's finished
 * handler reports to the caller and then calls next(), which starts the following closure. Without
 * that call busy_ would stay true and later operations would wait for good.
 */
#include "services/credential_store.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

namespace corvane {

KeychainCredentialStore::KeychainCredentialStore(QString service, QObject* parent)
    : QObject(parent), service_(std::move(service)) {}

void KeychainCredentialStore::enqueue(std::function<void()> start) {
  queue_.push_back(std::move(start));
  if (!busy_) next();
}

void KeychainCredentialStore::next() {
  if (queue_.empty()) {
    busy_ = false;
    return;
  }
  busy_ = true;
  // Taken out of the queue before it runs, so that the queue can change while the operation is
  // under way.
  auto start = std::move(queue_.front());
  queue_.pop_front();
  start();
}

void KeychainCredentialStore::read(const QString& key, QObject* context, Done<std::optional<QString>> done) {
  QPointer<QObject> ctx(context);
  enqueue([this, key, ctx, done] {
    auto* job = new QKeychain::ReadPasswordJob(service_, this);
    job->setAutoDelete(true);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, job, ctx, done] {
      if (ctx) {
        if (job->error() == QKeychain::NoError) {
          done(Outcome<std::optional<QString>>::success(job->textData()));
        } else if (job->error() == QKeychain::EntryNotFound) {
          done(Outcome<std::optional<QString>>::success(std::nullopt));
        } else {
          done(Outcome<std::optional<QString>>::failure(CredentialStoreError(job->errorString())));
        }
      }
      // Called even when the context is gone, and after `done`: busy_ is still true there, so an
      // operation asked for inside `done` joins the end of the queue.
      next();
    });
    job->start();
  });
}

void KeychainCredentialStore::write(const QString& key, const QString& value, QObject* context, Done<void> done) {
  // Turns null when the context is destroyed. A write still waiting then reaches the store all the
  // same; only its completion is dropped.
  QPointer<QObject> ctx(context);
  enqueue([this, key, value, ctx, done] {
    auto* job = new QKeychain::WritePasswordJob(service_, this);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    connect(job, &QKeychain::Job::finished, this, [this, job, ctx, done] {
      if (ctx) {
        done(job->error() == QKeychain::NoError ? Outcome<void>::success()
                                                : Outcome<void>::failure(CredentialStoreError(job->errorString())));
      }
      next();
    });
    job->start();
  });
}

void KeychainCredentialStore::remove(const QString& key, QObject* context, Done<void> done) {
  QPointer<QObject> ctx(context);
  enqueue([this, key, ctx, done] {
    auto* job = new QKeychain::DeletePasswordJob(service_, this);
    job->setAutoDelete(true);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, job, ctx, done] {
      if (ctx) {
        const bool gone = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        done(gone ? Outcome<void>::success() : Outcome<void>::failure(CredentialStoreError(job->errorString())));
      }
      next();
    });
    job->start();
  });
}

}  // namespace corvane
