/*
 * Keeps the callbacks the host program installed and a stack of page-context overrides. Each
 * forwarding function calls its callback only when one is set. CurrentPage answers with the
 * innermost override first, then the host's page callback, then a default-built PageContext.
 */
#include "marktally/reports/report_host.h"

namespace {

ReportHost gHost;
// Points at the innermost override's context. Each PageOverride saves the previous pointer and
// restores it when destroyed, so overrides must end in reverse order of creation, as scoped
// objects do.
const PageContext* gOverride = nullptr;

}  // namespace

// Copies the whole table of callbacks, replacing any installed before.
void SetReportHost(const ReportHost& host) { gHost = host; }

PageContext CurrentPage() {
  if (gOverride) return *gOverride;
  if (gHost.page) return gHost.page();
  return PageContext{};
}

PageOverride::PageOverride(const PageContext& context) : outer_(gOverride), context_(context) {
  gOverride = &context_;
}

PageOverride::~PageOverride() { gOverride = outer_; }

void BeginExportProgress(ConstStringPtr text, bool multiple) {
  if (gHost.showExportProgress) gHost.showExportProgress(text, multiple);
}
void StepExportProgress(ConstStringPtr text) {
  if (gHost.nextExportProgress) gHost.nextExportProgress(text);
}
void SetExportProgressLine(ConstStringPtr line, uint64_t done, uint64_t total) {
  if (gHost.setExportProgress) gHost.setExportProgress(line, done, total);
}
void EndExportProgress(bool multiple) {
  if (gHost.hideExportProgress) gHost.hideExportProgress(multiple);
}
void BeginEmailProgress(ConstStringPtr text) {
  if (gHost.showEmailProgress) gHost.showEmailProgress(text);
}
void BeginEmailOneProgress(ConstStringPtr text) {
  if (gHost.showEmailOneProgress) gHost.showEmailOneProgress(text);
}
void StepEmailProgress(ConstStringPtr text) {
  if (gHost.nextEmailProgress) gHost.nextEmailProgress(text);
}
void EndEmailProgress() {
  if (gHost.hideEmailProgress) gHost.hideEmailProgress();
}
void DeactivateHostWindow() {
  if (gHost.deactivateWindow) gHost.deactivateWindow();
}
