// corvane_solver_worker: runs one field analysis for the application, in a
// process of its own so that the application can end it at any moment. Reads
// the start message from standard input and writes progress frames and one
// final frame (the result or an error text) to standard output.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <QCoreApplication>

#include "services/run_native.h"
#include "services/result_wire.h"
#include "services/worker_protocol.h"

using namespace corvane;
namespace wp = worker_protocol;

namespace {

void send(char tag, std::string_view body) {
  const std::string f = wp::frame(tag, body);
  std::fwrite(f.data(), 1, f.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  QCoreApplication app(argc, argv);  // for the program's own directory
  std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  try {
    if (in.size() < sizeof wp::kInputMagic + sizeof(FeaInputData) ||
        std::memcmp(in.data(), wp::kInputMagic, sizeof wp::kInputMagic) != 0) {
      throw std::runtime_error("malformed start message");
    }
    FeaInputData input;
    std::memcpy(&input, in.data() + sizeof wp::kInputMagic, sizeof input);
    const Json payload =
        Json::parse(in.begin() + static_cast<std::ptrdiff_t>(sizeof wp::kInputMagic + sizeof input), in.end());
    const SimulationResult result = runNative(input, payload, [](double fraction) {
      send(wp::kProgress, std::string_view(reinterpret_cast<const char*>(&fraction), sizeof fraction));
    });
    send(wp::kCounts, wp::encodeCounts(resultCounts(result)));
    send(wp::kResult, encodeResult(result));
  } catch (const std::exception& e) {
    send(wp::kError, e.what());
  } catch (...) {
    send(wp::kError, "unknown error in the solver worker");
  }
  return 0;
}
