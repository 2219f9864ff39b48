#pragma once
// The per-user protected credential storage: read, write and delete one text
// secret by name. The application uses the platform's store through
// QtKeychain; tests of everything else use an in-memory store.
#include <deque>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "services/api_errors.h"
#include "services/outcome.h"

namespace corvane {

// The store refused or failed an operation; the message is the platform's.
class CredentialStoreError : public MessageException {
 public:
  explicit CredentialStoreError(const QString& reason)
      : MessageException(QStringLiteral("Credential storage: ") + reason) {}
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Each completion runs on the event loop unless `context` is destroyed first.
  // Nothing stored under `key` reads as nothing, not as a failure.
  virtual void read(const QString& key, QObject* context, Done<std::optional<QString>> done) = 0;
  virtual void write(const QString& key, const QString& value, QObject* context, Done<void> done) = 0;
  // Deleting what is not there succeeds.
  virtual void remove(const QString& key, QObject* context, Done<void> done) = 0;
};

// The platform's store (Secret Service, Keychain, Credential Manager) under
// one service name. Operations run one at a time in the order they were asked
// for, so that a delete asked for before a write can never land after it.
class KeychainCredentialStore : public QObject, public CredentialStore {
  Q_OBJECT
 public:
  explicit KeychainCredentialStore(QString service = QStringLiteral("Corvane"), QObject* parent = nullptr);

  void read(const QString& key, QObject* context, Done<std::optional<QString>> done) override;
  void write(const QString& key, const QString& value, QObject* context, Done<void> done) override;
  void remove(const QString& key, QObject* context, Done<void> done) override;

 private:
  void enqueue(std::function<void()> start);
  void next();

  QString service_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
};

}  // namespace corvane
