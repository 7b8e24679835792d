// The reports without the shell: the model's fixture with the toolbox headless, a
// temporary folder, the alerts a test expects answered in order (any other fails the
// test), and a report host that records the progress windows the reports open and close
// where the shell would show them. Header only.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "marktally/model/fileutil.h"
#include "marktally/model/tables.h"
#include "marktally/reports/report_host.h"
#include "marktally/toolbox/testing.h"
#include "tests/common/temp_folder.h"
#include "tests/model/model_fixture.h"

// The progress windows the reports asked the host to show and to hide.
struct HostWindows {
  int exportShown = 0, exportHidden = 0, emailShown = 0, emailHidden = 0;
};

class ReportHostTest : public ModelTest {
 protected:
  static void SetUpTestSuite() { InitToolboxForTesting(); }

  void SetUp() override {
    ModelTest::SetUp();
    SetFlushToDisk(false);
    ResetToolboxForTesting();  // the real font measure, over the model fixture's fixed one
    gFileSpec.path.clear();
    gWindows = HostWindows{};
    ReportHost host;
    host.showExportProgress = [](ConstStringPtr, bool) { gWindows.exportShown++; };
    host.hideExportProgress = [](bool) { gWindows.exportHidden++; };
    host.showEmailProgress = [](ConstStringPtr) { gWindows.emailShown++; };
    host.showEmailOneProgress = [](ConstStringPtr) { gWindows.emailShown++; };
    host.hideEmailProgress = [] { gWindows.emailHidden++; };
    SetReportHost(host);
    SetAlertSink([this](const AlertRequest& a) {
      alerts.push_back(a);
      if (!strict_) return int16_t{1};
      if (expected_.empty()) {
        ADD_FAILURE() << "unexpected alert \"" << a.title << "\": " << a.text;
        return int16_t{1};
      }
      const Expected e = expected_.front();
      expected_.pop_front();
      EXPECT_EQ(a.kind, e.kind) << a.title;
      EXPECT_EQ(a.title, e.title);
      EXPECT_EQ(a.text, e.text);
      return e.answer;
    });
  }

  void TearDown() override {
    for (const Expected& e : expected_) ADD_FAILURE() << "alert never shown: " << e.title;
    SetReportHost(ReportHost{});
    SetFlushToDisk(true);
    ModelTest::TearDown();
  }

  // The next alert must be of this kind with exactly these texts (Mac Roman); it is
  // answered with the given button.
  void ExpectAlert(AlertKind kind, const std::string& title, const std::string& text,
                   int16_t answer = 1) {
    expected_.push_back(Expected{kind, title, text, answer});
  }
  // Every alert is answered with its first button and kept in `alerts` for the test to
  // look at.
  void RecordAlerts() { strict_ = false; }

  // A progress window of the reports is still up.
  static bool ProgressShowing() {
    return gWindows.exportShown != gWindows.exportHidden ||
           gWindows.emailShown != gWindows.emailHidden;
  }

  // A temporary folder for files, removed after the test.
  std::string Path(const std::string& name) const { return dir_.Path(name); }

 private:
  struct Expected {
    AlertKind kind;
    std::string title, text;
    int16_t answer;
  };
  static inline HostWindows gWindows;
  std::deque<Expected> expected_;
  bool strict_ = true;
  const TempFolder dir_{"mt-reports"};
};
