// Progress of a decode: the pacing of the running reports, and the reports
// a real decode sends with a tick count of our own.
#include <gtest/gtest.h>

#include "fixtures/jpeg.h"
#include "formats/jpeg_decoder.h"
#include "jpeg_graphics.h"
#include "ui/system_facts.h"

using namespace fixtures;
using namespace tavik_test;
using view::TProgressStage;
using formats::JpegProgressReport;
using formats::JpegProgressSample;
using formats::JpegProgressState;

// The calls run in order against one pacing state, so each row's expectation rests on the rows
// above it: inserting or moving a row changes what the later ones should report.
TEST(JpegProgressPacing, TableOfCallsAndTheirReports) {
  struct Call {
    unsigned long now;
    JpegProgressSample sample;  // counter, limit, completed, total, width, scanline, height
    // Where this is false, the percent, rectangle and redraw columns are fillers that the loop
    // never compares.
    bool reports;
    int percent;
    formats::JpegRect r;
    bool redrawNow;
  };
  const formats::JpegRect none{0, 0, 0, 0};
  // A percentage counts finished passes plus the share of the current one: in the last row, 1 of 2
  // passes is done and the next stands at 3 of 10, so (1 + 0.3) / 2 gives 65. Each rectangle
  // starts at the row where the last reported one ended. A call that comes 500 ms after the last
  // accepted one restarts the wait even if it reports nothing, which is why 2400 is refused after
  // 2000.
  const Call calls[] = {
      {400, {0, 100, 0, 1, 80, 0, 100}, false, 0, none, false},     // within 500 ms of time 0
      {1000, {10, 100, 0, 1, 80, 10, 100}, false, 0, none, false},  // first accepted: notes its time only
      {1499, {40, 100, 0, 1, 80, 40, 100}, false, 0, none, false},  // 499 ms later: too soon
      {1500, {50, 100, 0, 1, 80, 50, 100}, true, 50, {0, 0, 80, 50}, true},
      {2000, {50, 100, 0, 1, 80, 50, 100}, false, 0, none, false},  // same percentage: nothing
      {2400, {52, 100, 0, 1, 80, 52, 100}, false, 0, none, false},  // 400 ms after the last accepted call
      {2500, {52, 100, 0, 1, 80, 52, 100}, true, 52, {0, 50, 80, 52}, false},  // 2 rows: no redraw
      {3000, {999, 1000, 0, 1, 80, 99, 100}, true, 99, {0, 52, 80, 99}, true},  // 99.9 is shown as 99
      // a new pass: the rectangle runs to the bottom
      {3500, {3, 10, 1, 2, 80, 20, 100}, true, 65, {0, 99, 80, 100}, false},
  };
  JpegProgressState m{};
  for (const Call& c : calls) {
    SCOPED_TRACE(c.now);
    JpegProgressReport out{};
    // Stops the test at the first wrong answer, since the state carried on from there would make
    // the later rows meaningless.
    ASSERT_EQ(formats::NextProgressReport(m, c.now, c.sample, out), c.reports);
    if (!c.reports) continue;
    EXPECT_EQ(out.percent, c.percent);
    EXPECT_EQ(out.redrawNow, c.redrawNow);
    EXPECT_EQ(out.r.left, c.r.left);
    EXPECT_EQ(out.r.top, c.r.top);
    EXPECT_EQ(out.r.right, c.r.right);
    EXPECT_EQ(out.r.bottom, c.r.bottom);
  }
}

namespace {

struct Report {
  TProgressStage stage;
  int percent;
  unsigned long at;
};

// Replaces the tick count for its lifetime and keeps the reports it is sent. Both callbacks hold
// its address, so it has to stay in place, and an attached graphic must not report once it is
// gone.
struct Recorder {
  std::vector<Report> reports;
  unsigned long now = 5000;
  unsigned long step;
  explicit Recorder(unsigned long tickStep) : step(tickStep) {
    // Asking for the time is what advances it: with a step of 120 the first query gets 5120, the
    // second 5240.
    ui::SetTickCountSource([this] { return now += step; });
  }
  ~Recorder() { ui::SetTickCountSource(nullptr); }
  void Attach(view::TGraphic& g) {
    g.OnProgress = [this](ui::TObject*, TProgressStage stage, std::uint8_t percent, bool, const RECT&,
                          const std::wstring& msg) {
      EXPECT_TRUE(msg.empty());
      // The time noted is that of the latest query, as reading it here does not move the clock.
      reports.push_back({stage, percent, now});
    };
  }
};

}  // namespace

TEST(JpegProgress, ALongDecodeReportsStartPacedPercentagesAndEnd) {
  JpegShape shape;
  shape.width = 320;
  shape.height = 480;
  for (Coding coding : {Coding::Baseline, Coding::Progressive}) {
    for (view::TJPEGPixelFormat depth : {view::jf24Bit, view::jf8Bit}) {
      SCOPED_TRACE(testing::Message() << int(coding) << " " << int(depth));
      shape.coding = coding;
      auto jpeg = Load(MakeJpeg(shape));
      jpeg->SetPixelFormat(depth);
      Recorder rec(120);  // every monitor call is 120 ms after the one before
      rec.Attach(*jpeg);
      DrawOnce(*jpeg);

      // Start, end and at least two running reports between them, so that the spacing check below
      // has a pair to compare.
      ASSERT_GE(rec.reports.size(), 4u);
      EXPECT_EQ(rec.reports.front().stage, TProgressStage::psStarting);
      EXPECT_EQ(rec.reports.front().percent, 0);
      EXPECT_EQ(rec.reports.back().stage, TProgressStage::psEnding);
      EXPECT_EQ(rec.reports.back().percent, 100);
      int last = 0;
      // Zero stands for no running report yet; the clock starts at 5000, so it cannot be a real
      // time.
      unsigned long lastAt = 0;
      for (std::size_t i = 1; i + 1 < rec.reports.size(); ++i) {
        const Report& r = rec.reports[i];
        EXPECT_EQ(r.stage, TProgressStage::psRunning);
        EXPECT_GT(r.percent, last) << "a running report repeats or goes back, or carries 0";
        EXPECT_LE(r.percent, 100);
        if (lastAt) {
          // With steps of 120 ms the shortest gap that passes is five queries, 600 ms.
          EXPECT_GE(r.at - lastAt, 500u);
        }
        last = r.percent;
        lastAt = r.at;
      }
    }
  }
}

TEST(JpegProgress, AQuickDecodeReportsOnlyStartAndEnd) {
  auto jpeg = Load(MakeJpeg(JpegShape{}));
  // The first accepted call only notes its time, and with no time passing after it, no running
  // report ever falls due.
  Recorder rec(0);  // the clock stands still
  rec.Attach(*jpeg);
  DrawOnce(*jpeg);
  ASSERT_EQ(rec.reports.size(), 2u);
  EXPECT_EQ(rec.reports[0].stage, TProgressStage::psStarting);
  EXPECT_EQ(rec.reports[1].stage, TProgressStage::psEnding);

  rec.reports.clear();
  DrawOnce(*jpeg);
  EXPECT_TRUE(rec.reports.empty()) << "a repaint of the decoded bitmap reported progress";
}

TEST(JpegProgress, AFailedDecodeEndsWithZeroBeforeTheError) {
  JpegShape shape;
  shape.coding = Coding::Progressive;
  auto jpeg = Load(BadProgression(MakeJpeg(shape)));
  Recorder rec(0);
  rec.Attach(*jpeg);
  EXPECT_EQ(JpegErrorOf([&] { DrawOnce(*jpeg); }), L"JPEG error #16");
  ASSERT_EQ(rec.reports.size(), 2u);
  EXPECT_EQ(rec.reports[1].stage, TProgressStage::psEnding);
  // The percentage tells the two endings apart: a completed decode ends with 100.
  EXPECT_EQ(rec.reports[1].percent, 0);
}
