// The interface's browser hand-offs: the gradebooks page and the class-data sync page. They
// need no session and leave it alone.
#include <memory>
#include <string>

#include "vexolib/api/BrowserOnlyCommand.h"
#include "vexolib/api/operations.h"
#include "vexolib/api/api25.h"
#include "vexolib/platform/platform.h"

namespace vexo {
namespace api25 {

namespace {

// A null argument leaves the command's own value for that field.
void copyIfGiven(const char* text, std::string& field) {
  // An empty string given by the caller still replaces the field; only null keeps it.
  if (text) {
    field = text;
  }
}

// Uses "Entered" and "Returning from" lines instead of OperationTexts::of. runCommand clears the
// status and returns 0 once execute returns, so a failed browser launch is reported only as its
// exception turned into a status.
template <typename Command, typename Configure>
int runBrowserCommand(const std::string& name, Configure configure) {
  const OperationTexts texts{"Entered " + name, "Exception during " + name + "() ",
                             "Non-std::exception during " + name + "() ",
                             "Returning from " + name};
  return runCommand<Command>(texts, [&](Command& command) {
    platform::trace("Setting options");
    configure(command);
  });
}

}  // namespace

// Goes through runCommand, not runOperation, so there is no session check and it runs even when
// not connected.
int openGradebooks(const char* srcCompId, const char* srcAppId, const char* srcAppVer) {
  return runBrowserCommand<OpenGradebooksCommand>(
      "openGradebooks", [&](OpenGradebooksCommand& command) {
        copyIfGiven(srcCompId, command.srccompid);
        copyIfGiven(srcAppId, command.srcappid);
        copyIfGiven(srcAppVer, command.srcappver);
      });
}

int classDataSync(const char* schoolId, const char* classId, const char* fileExt,
                  const char* mimeType, const char* srcCompId, const char* srcAppId,
                  const char* srcAppVer) {
  // The order of the arguments (school, class, extension, MIME type) differs from the order of the
  // fields. Each null argument keeps the command's value.
  return runBrowserCommand<ClassDataSyncCommand>(
      "classDataSync", [&](ClassDataSyncCommand& command) {
        copyIfGiven(schoolId, command.schoolid);
        copyIfGiven(classId, command.classid);
        copyIfGiven(fileExt, command.fileext);
        copyIfGiven(mimeType, command.mimetype);
        copyIfGiven(srcCompId, command.srccompid);
        copyIfGiven(srcAppId, command.srcappid);
        copyIfGiven(srcAppVer, command.srcappver);
      });
}

}  // namespace api25
}  // namespace vexo
