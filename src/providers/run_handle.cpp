#include "providers/run_handle.h"

namespace corvane {

void RunHandle::open(SimulationRunner& runner, const Json& payload, std::function<void(ResultPtr)> onResult,
                     const QObject* listener) {
  detach();
  cancelToken_ = std::make_shared<bool>(false);
  listener_ = listener;
  auto token = cancelToken_;
  stream_ = runner.runWithProgress(payload, std::move(onResult), [token] { return *token; });
}

void RunHandle::raiseCancel() {
  if (cancelToken_) *cancelToken_ = true;
}

void RunHandle::checkCancelled() {
  if (stream_) stream_->checkCancelled();
}

void RunHandle::detach() {
  raiseCancel();
  cancelToken_.reset();
  if (!stream_) return;
  stream_->disconnect(listener_);
  // The stream may be emitting right now: let it finish before it goes.
  stream_->unsubscribe();
  stream_.release()->deleteLater();
}

}  // namespace corvane
