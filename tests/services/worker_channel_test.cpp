// The application's reader of the solver worker's frames: the same events
// however the bytes are split on their way, lengths refused from the header
// alone, a stream cut short reported, and the byte order on the wire.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <QBuffer>
#include <QTest>

#include "services/worker_channel.h"
#include "services/worker_protocol.h"
#include "support/test_class.h"

namespace worker_channel_test {
namespace {

using namespace corvane;
namespace wp = corvane::worker_protocol;

namespace channel_test {

const ResultCounts kSmall{4, 2, 2, 0, 0};

std::string header(char tag, std::uint64_t length) {
  const wp::HeaderBytes h = wp::encodeHeader(tag, length);
  return std::string(h.data(), h.size());
}

std::string resultFrames(const std::string& body) {
  return wp::frame(wp::kCounts, wp::encodeCounts(kSmall)) + wp::frame(wp::kResult, body);
}

// One line per event, for comparing whole sequences.
std::string describe(const WorkerEvent& e) {
  if (const auto* p = std::get_if<worker_events::Progress>(&e)) return "P" + std::to_string(p->fraction);
  if (std::holds_alternative<worker_events::FieldSolved>(e)) return "F";
  if (const auto* r = std::get_if<worker_events::Result>(&e)) {
    return "R" + *r->body + (r->counts == kSmall ? "" : " (other counts)");
  }
  if (const auto* err = std::get_if<worker_events::Error>(&e)) return "E" + err->text.toStdString();
  return "fault: " + std::get<worker_events::Fault>(e).why.toStdString();
}

std::vector<std::string> drain(WorkerChannel& channel) {
  std::vector<std::string> out;
  while (auto e = channel.next()) out.push_back(describe(*e));
  return out;
}

QString joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + " | ";
  return QString::fromStdString(s);
}

struct Stream {
  const char* name;
  std::size_t points;  // answers the job awaits
  std::string bytes;
  std::vector<std::string> events;
};

std::vector<Stream> wholeStreams() {
  return {
      {"one progress", 1, wp::frame(wp::kProgress, wp::encodeProgress(0.25)), {"P0.250000"}},
      {"progress then an error",
       1,
       wp::frame(wp::kProgress, wp::encodeProgress(0.5)) + wp::frame(wp::kError, "boom"),
       {"P0.500000", "Eboom"}},
      {"a clamped progress", 1, wp::frame(wp::kProgress, wp::encodeProgress(1.5)), {"P1.000000"}},
      {"a sweep job of three points",
       3,
       wp::frame(wp::kFieldSolved, {}) + resultFrames("abcdefgh") + wp::frame(wp::kError, "no mesh") + resultFrames(""),
       {"F", "Rabcdefgh", "Eno mesh", "R"}},
  };
}

}  // namespace channel_test

class WorkerChannelTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The length is little-endian whatever the host: its bytes are fixed.
  void lengthsAreLittleEndian() {
    const std::string h = channel_test::header(wp::kResult, 0x0102030405060708ULL);
    QCOMPARE(h, std::string("R\x08\x07\x06\x05\x04\x03\x02\x01", 9));
    const wp::Header back = wp::decodeHeader(h.data());
    QCOMPARE(back.tag, wp::kResult);
    QCOMPARE(back.length, std::uint64_t{0x0102030405060708ULL});
    QCOMPARE(wp::frame(wp::kError, "abc"), std::string("E\x03\0\0\0\0\0\0\0abc", 12));
    QCOMPARE(wp::encodeCounts({1, 0x0201, 0, 0, 0}).substr(0, 10), std::string("\x01\0\0\0\0\0\0\0\x01\x02", 10));
    QVERIFY(wp::decodeCounts(wp::encodeCounts({1, 2, 3, 4, 1ULL << 40})) == ResultCounts({1, 2, 3, 4, 1ULL << 40}));
    QCOMPARE(wp::decodeProgress(wp::encodeProgress(0.375)), 0.375);
    // 1.0 is 0x3FF0000000000000: its high bytes come last.
    QCOMPARE(wp::encodeProgress(1.0), std::string("\0\0\0\0\0\0\xf0\x3f", 8));
  }

  // Every stream gives the same events whether it comes in one chunk, in
  // two cut at any byte (the second part through a device, so that a
  // result's body is also read straight into its buffer), or byte by byte.
  void framesSplitAnywhere() {
    for (const channel_test::Stream& s : channel_test::wholeStreams()) {
      for (std::size_t cut = 0; cut <= s.bytes.size(); ++cut) {
        for (const bool viaDevice : {false, true}) {
          WorkerChannel channel;
          channel.expect(s.points);
          channel.append(std::string_view(s.bytes).substr(0, cut));
          std::vector<std::string> got = channel_test::drain(channel);
          QByteArray rest = QByteArray::fromStdString(s.bytes.substr(cut));
          if (viaDevice) {
            QBuffer device(&rest);
            device.open(QIODevice::ReadOnly);
            channel.readFrom(device);
          } else {
            channel.append(rest.toStdString());
          }
          for (std::string& e : channel_test::drain(channel)) got.push_back(std::move(e));
          QVERIFY2(got == s.events,
                   qPrintable(QStringLiteral("%1, cut at %2: ").arg(s.name).arg(cut) + channel_test::joined(got)));
          QVERIFY(!channel.hasUnread());
          // Each result or error answers one point.
          const auto answers = static_cast<std::size_t>(
              std::count_if(got.begin(), got.end(), [](const std::string& e) { return e[0] == 'R' || e[0] == 'E'; }));
          QCOMPARE(channel.awaited(), s.points - answers);
        }
      }
      WorkerChannel bytewise;
      bytewise.expect(s.points);
      std::vector<std::string> got;
      for (const char c : s.bytes) {
        bytewise.append(std::string_view(&c, 1));
        for (std::string& e : channel_test::drain(bytewise)) got.push_back(std::move(e));
      }
      QVERIFY2(got == s.events, s.name);
    }
  }

  // Each refusal comes from the header alone, before any body is waited
  // for, and nothing is taken after it.
  void brokenFramesAreRefused() {
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 2;
    const struct {
      const char* name;
      std::size_t points;
      std::string bytes;
      std::vector<std::string> before;  // events ahead of the fault
      const char* why;                  // the fault's start
    } cases[] = {
        {"an error text of any length",
         1,
         channel_test::header(wp::kError, huge),
         {},
         "a message of 9223372036854775807 bytes"},
        {"a long progress",
         1,
         channel_test::header(wp::kProgress, 1ULL << 32),
         {},
         "a progress message of 4294967296 bytes"},
        {"a result longer than its counts",
         1,
         wp::frame(wp::kCounts, wp::encodeCounts(channel_test::kSmall)) + channel_test::header(wp::kResult, 1 << 20),
         {},
         "a result of 1048576 bytes where its mesh allows "},
        {"a result without counts", 1, channel_test::header(wp::kResult, 8), {}, "a result without its counts"},
        {"counts beyond any mesh",
         1,
         wp::frame(wp::kCounts, wp::encodeCounts({1ULL << 40, 1ULL << 41, 120, 0, 0})) +
             channel_test::header(wp::kResult, huge),
         {},
         "result counts beyond any mesh"},
        {"short counts", 1, channel_test::header(wp::kCounts, 8), {}, "result counts of 8 bytes"},
        {"counts without their result",
         1,
         wp::frame(wp::kCounts, wp::encodeCounts(channel_test::kSmall)) + wp::frame(wp::kError, "x"),
         {},
         "result counts not followed by their result"},
        {"an unknown tag", 1, wp::frame('X', "abc"), {}, "a message of 3 bytes of an unknown kind (0x58)"},
        {"a job frame from the worker",
         1,
         wp::frame(wp::kJob, ""),
         {},
         "a message of 0 bytes of an unknown kind (0x4a)"},
        {"a field message with a body", 1, wp::frame(wp::kFieldSolved, "x"), {}, "a field message of 1 bytes"},
        {"a progress that is not a number",
         1,
         wp::frame(wp::kProgress, wp::encodeProgress(std::numeric_limits<double>::quiet_NaN())),
         {},
         "a progress that is not a number"},
        {"a message while idle", 0, wp::frame(wp::kFieldSolved, {}), {}, "a message while no job is under way"},
        {"more than the job's answers",
         1,
         wp::frame(wp::kError, "a") + wp::frame(wp::kProgress, wp::encodeProgress(1)),
         {"Ea"},
         "a message while no job is under way"},
    };
    for (const auto& c : cases) {
      WorkerChannel channel;
      channel.expect(c.points);
      channel.append(c.bytes);
      std::vector<std::string> got = channel_test::drain(channel);
      QVERIFY2(got.size() == c.before.size() + 1,
               qPrintable(QString::fromLatin1(c.name) + ": " + channel_test::joined(got)));
      QVERIFY2(std::equal(c.before.begin(), c.before.end(), got.begin()), c.name);
      QVERIFY2(got.back().starts_with(std::string("fault: ") + c.why), qPrintable(QString::fromStdString(got.back())));
      // Whatever follows is dropped, and the fault is not repeated.
      channel.append(wp::frame(wp::kError, "later"));
      QVERIFY2(!channel.next() && !channel.hasUnread(), c.name);
    }
  }

  // A stream that ends inside a frame, wherever in it, is a fault once the
  // complete frames before it are taken; a whole stream ends quietly.
  void streamCutShortIsAFault() {
    const std::string progress = wp::frame(wp::kProgress, wp::encodeProgress(0.5));
    const struct {
      const char* name;
      std::string bytes;
      std::vector<std::string> before;
    } cases[] = {
        {"within a header", progress + channel_test::header(wp::kError, 4).substr(0, 5), {"P0.500000"}},
        {"within a text", progress + wp::frame(wp::kError, "boom").substr(0, 11), {"P0.500000"}},
        {"within a result", progress + channel_test::resultFrames("abcdefgh").substr(0, 60), {"P0.500000"}},
        {"between counts and result",
         progress + wp::frame(wp::kCounts, wp::encodeCounts(channel_test::kSmall)),
         {"P0.500000"}},
    };
    for (const auto& c : cases) {
      WorkerChannel channel;
      channel.expect(1);
      channel.append(c.bytes);
      std::vector<std::string> got = channel_test::drain(channel);
      QVERIFY2(got == c.before, c.name);
      channel.close();
      got = channel_test::drain(channel);
      QVERIFY2(got.size() == 1 && got[0] == "fault: a message cut short", qPrintable(channel_test::joined(got)));
    }
    WorkerChannel whole;
    whole.expect(1);
    whole.append(progress);
    whole.close();
    QCOMPARE(channel_test::drain(whole), std::vector<std::string>{"P0.500000"});
  }

  // A result's room comes from the reader (a buffer kept from the last
  // run), sized to the result whatever it held before.
  void resultsArriveInTheRoomGiven() {
    auto kept = std::make_shared<std::string>(64, 'z');
    std::size_t asked = 0;
    WorkerChannel channel([&](std::size_t bytes) {
      asked = bytes;
      return kept;
    });
    channel.expect(1);
    channel.append(channel_test::resultFrames("abc"));
    const auto event = channel.next();
    QVERIFY(event && std::holds_alternative<worker_events::Result>(*event));
    QCOMPARE(asked, std::size_t{3});
    QCOMPARE(std::get<worker_events::Result>(*event).body.get(), kept.get());
    QCOMPARE(*kept, std::string("abc"));
  }

  // A result's buffer holds what has arrived, never what its header
  // announces: a header as long as the job allows followed by a few bytes
  // costs those bytes. Counts beyond the job are refused from the header.
  void resultBuffersGrowAsTheBodyArrives() {
    const ResultCounts limit{1000, 2000, 31, 0, 65536};
    const auto declared = static_cast<std::uint64_t>(maxEncodedResultBytes(limit));
    const std::string head =
        wp::frame(wp::kCounts, wp::encodeCounts(limit)) + channel_test::header(wp::kResult, declared);
    for (const bool viaDevice : {false, true}) {
      auto kept = std::make_shared<std::string>();
      WorkerChannel channel([&](std::size_t) { return kept; });
      channel.expect(1, limit);
      channel.append(head + std::string(100, 'a'));
      QVERIFY(!channel.next());
      QByteArray more(1000, 'b');
      if (viaDevice) {
        QBuffer device(&more);
        device.open(QIODevice::ReadOnly);
        channel.readFrom(device);
      } else {
        channel.append(more.toStdString());
      }
      QVERIFY(!channel.next());
      QCOMPARE(kept->size(), std::size_t{1100});
      QVERIFY(kept->capacity() <= declared + 64);
      channel.close();
      const auto event = channel.next();
      QVERIFY(event && std::holds_alternative<worker_events::Fault>(*event));
    }
    const struct {
      const char* name;
      ResultCounts counts;
    } beyond[] = {{"nodes", {1001, 2000, 31, 0, 0}},
                  {"elements", {1000, 2001, 31, 0, 0}},
                  {"steps", {1000, 2000, 32, 0, 0}},
                  {"sectors", {1000, 2000, 31, 1, 0}},
                  {"airgap samples", {1000, 2000, 31, 0, 65537}}};
    for (const auto& b : beyond) {
      WorkerChannel channel;
      channel.expect(1, limit);
      channel.append(wp::frame(wp::kCounts, wp::encodeCounts(b.counts)) + channel_test::header(wp::kResult, 8));
      const std::vector<std::string> got = channel_test::drain(channel);
      QVERIFY2(got.size() == 1 && got[0].starts_with("fault: result counts beyond its job"),
               qPrintable(QString::fromLatin1(b.name) + ": " + channel_test::joined(got)));
    }
    // The job's own limit, from its input: a sweep point holds no mesh.
    const std::vector<RunInputPtr> none;
    QVERIFY(wp::resultLimitOf(wp::ResultDetail::summaryAndWaveforms, none) == ResultCounts{});
  }

  // Progress messages that arrive together are one event, the last; the
  // channel counts every one of them.
  void progressFloodsAreOneEventPerArrival() {
    constexpr int kMessages = 100000;
    constexpr int kArrivals = 50;
    std::string flood;
    for (int i = 1; i <= kMessages; ++i) flood += wp::frame(wp::kProgress, wp::encodeProgress(double(i) / kMessages));
    WorkerChannel channel;
    channel.expect(1);
    std::vector<std::string> got;
    const std::size_t chunk = flood.size() / kArrivals + 1;
    for (std::size_t at = 0; at < flood.size(); at += chunk) {
      channel.append(std::string_view(flood).substr(at, chunk));
      for (std::string& e : channel_test::drain(channel)) got.push_back(std::move(e));
    }
    channel.append(wp::frame(wp::kError, "done"));
    for (std::string& e : channel_test::drain(channel)) got.push_back(std::move(e));
    QVERIFY2(got.size() <= kArrivals + 1 && got.size() >= 2, qPrintable(QString::number(got.size())));
    QCOMPARE(got[got.size() - 2], std::string("P1.000000"));
    QCOMPARE(got.back(), std::string("Edone"));
    QCOMPARE(channel.progressMessages(), std::uint64_t{kMessages});
    // A progress that is not a number in a run of them is still a fault.
    WorkerChannel bad;
    bad.expect(1);
    bad.append(wp::frame(wp::kProgress, wp::encodeProgress(0.5)) +
               wp::frame(wp::kProgress, wp::encodeProgress(std::numeric_limits<double>::infinity())));
    const std::vector<std::string> faulted = channel_test::drain(bad);
    QVERIFY2(faulted.size() == 1 && faulted[0] == "fault: a progress that is not a number",
             qPrintable(channel_test::joined(faulted)));
  }

  // An error text is shown up to a few KiB, cut before a character; the
  // whole text stays with the event for the log.
  void longErrorTextsAreCutForDisplay() {
    const QString euro = QStringLiteral("\u20ac");      // 3 bytes in UTF-8
    const QString face = QStringLiteral("\U0001F600");  // 4 bytes, a surrogate pair
    const struct {
      const char* name;
      QString text;
      bool cut;
    } cases[] = {
        {"short", QStringLiteral("Mesh failed"), false},
        {"exactly the limit", QString(int(wp::kMaxShownErrorBytes), QLatin1Char('a')), false},
        {"64 KiB of ASCII", QString(64 * 1024, QLatin1Char('a')), true},
        {"three-byte characters", euro.repeated(20000), true},
        {"surrogate pairs", face.repeated(16000), true},
    };
    for (const auto& c : cases) {
      WorkerChannel channel;
      channel.expect(1);
      channel.append(wp::frame(wp::kError, c.text.toStdString()));
      const auto event = channel.next();
      QVERIFY(event && std::holds_alternative<worker_events::Error>(*event));
      const auto& error = std::get<worker_events::Error>(*event);
      QCOMPARE(error.whole, c.text);
      QCOMPARE(error.cut(), c.cut);
      if (!c.cut) {
        QCOMPARE(error.text, c.text);
        continue;
      }
      const qsizetype kept = error.text.indexOf(QLatin1Char('\n'));
      QVERIFY2(kept > 0, c.name);
      const QString shown = error.text.left(kept);
      QVERIFY2(c.text.startsWith(shown), c.name);
      QVERIFY2(shown.toUtf8().size() <= qsizetype(wp::kMaxShownErrorBytes), c.name);
      QVERIFY2(shown.toUtf8().size() > qsizetype(wp::kMaxShownErrorBytes) - 4, c.name);
      QVERIFY2(!shown.back().isHighSurrogate(), c.name);
      QVERIFY2(error.text.endsWith(QStringLiteral(" more characters of this message are in the log]")), c.name);
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(WorkerChannelTest)

}  // namespace
}  // namespace worker_channel_test
#include "worker_channel_test.moc"
