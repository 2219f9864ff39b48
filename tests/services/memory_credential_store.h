#pragma once
// An in-memory credential store for the tests that do not exercise the
// platform's store. Completions arrive from the event loop, like the real
// store's; failures can be switched on per kind of operation.
#include <map>

#include <QTimer>

#include "services/credential_store.h"

namespace corvane::testing {

class MemoryCredentialStore : public CredentialStore {
 public:
  std::map<QString, QString> entries;
  bool failReads = false;
  bool failWrites = false;

  std::optional<QString> entry(const QString& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? std::nullopt : std::optional<QString>(it->second);
  }

  void read(const QString& key, QObject* context, Done<std::optional<QString>> done) override {
    QTimer::singleShot(0, context, [this, key, done] {
      if (failReads) return done(Outcome<std::optional<QString>>::failure(CredentialStoreError("locked")));
      done(Outcome<std::optional<QString>>::success(entry(key)));
    });
  }
  void write(const QString& key, const QString& value, QObject* context, Done<void> done) override {
    QTimer::singleShot(0, context, [this, key, value, done] {
      if (failWrites) return done(Outcome<void>::failure(CredentialStoreError("read-only")));
      entries[key] = value;
      done(Outcome<void>::success());
    });
  }
  void remove(const QString& key, QObject* context, Done<void> done) override {
    QTimer::singleShot(0, context, [this, key, done] {
      if (failWrites) return done(Outcome<void>::failure(CredentialStoreError("read-only")));
      entries.erase(key);
      done(Outcome<void>::success());
    });
  }
};

}  // namespace corvane::testing
