// The session's data queries: tables of the service read into one vector per column.
#include <boost/lexical_cast.hpp>

#include "vexolib/session/Session.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/strutil.h"
#include "vexolib/platform/status.h"

namespace vexo {

namespace {

typedef Session::QueryField Field;

// Builds a required text column. Exactly one of the two column pointers is set; runListQuery
// decides which vector to clear by whether the text pointer is null.
Field text(const char* name, std::vector<std::string>& column) {
  return {name, Field::requiredText, &column, nullptr};
}

// Same as text, but readField passes "" as the default, so a row lacking this name still adds an
// entry.
Field optionalText(const char* name, std::vector<std::string>& column) {
  return {name, Field::optionalText, &column, nullptr};
}

// Flag columns carry only the flags pointer. The kind picks whether a missing value is an error or
// defaults to true or false.
Field flag(const char* name, Field::Kind kind, std::vector<int>& column) {
  return {name, kind, nullptr, &column};
}

// Appends exactly one value per call, whatever the kind. So after reading n rows every column of
// the query holds n entries, and index i in each vector describes the same row.
void readField(const NVPSet& answer, const std::string& name, const Field& field) {
  switch (field.kind) {
    case Field::requiredText:
      // No default is passed here, unlike optionalText. What an absent name does is left to
      // NVPSet::getString.
      field.text->push_back(answer.getString(name));
      break;
    case Field::optionalText:
      field.text->push_back(answer.getString(name, ""));
      break;
    // Looks the pair up instead of asking for a string, so an absent name becomes an empty string.
    // A present one is read through the pair's own getString.
    case Field::legacyText: {
      const auto value = answer.lookupNVP(name);
      field.text->push_back(value ? (*value)->getString() : std::string());
      break;
    }
    case Field::requiredFlag:
      // Flags are kept as 1 or 0 ints, not bools, in the caller's vector<int>.
      field.flags->push_back(answer.getBoolean(name) ? 1 : 0);
      break;
    case Field::flagDefaultTrue:
      field.flags->push_back(answer.getBoolean(name, true) ? 1 : 0);
      break;
    case Field::flagDefaultFalse:
      field.flags->push_back(answer.getBoolean(name, false) ? 1 : 0);
      break;
  }
}

}  // namespace

// Shared body of every list query below. It traces, checks the session state, sends one operation,
// reads the row count, empties the caller's columns, then fills them row by row. It returns the
// count the server gave, which is also the length of each column when every row is complete.
int Session::runListQuery(const char* operation, const char* type,
                          const RequestValues& arguments, bool needsLogin, const char* list,
                          const std::vector<QueryField>& fields) {
  platform::trace(operation);
  // needsLogin true demands a login; otherwise an open connection is enough.
  if (needsLogin) {
    requireLoggedIn("Not logged in.");
  } else {
    requireConnected();
  }
  // The request type always comes first, followed by the caller's arguments in their given order,
  // e.g. {"req.0.classID", classID}.
  RequestValues values{{"req.0.type", type}};
  values.insert(values.end(), arguments.begin(), arguments.end());
  const NVPSet answer = sendSingleOperation(values);
  // With list "form", the count is read from "resp.0.form.count" and row 2's title from
  // "resp.0.form.2.title".
  const std::string listPrefix = std::string("resp.0.") + list + ".";
  // boost::lexical_cast throws bad_lexical_cast when the text is not a whole number. A negative
  // count reads no rows and is returned as it is.
  const int count = boost::lexical_cast<int>(answer.getString(listPrefix + "count"));
  // Only now: a failure before the count leaves the caller's previous table untouched.
  for (const QueryField& field : fields) {
    // A field whose text pointer is null is treated as a flag field.
    if (field.text != nullptr) {
      field.text->clear();
    } else {
      field.flags->clear();
    }
  }
  // The count is the server's word: rows are read until it is reached or one is missing,
  // and no vector is sized by it in advance.
  for (int row = 0; row < count; ++row) {
    // Row numbers start at 0 and are written in decimal, so row 10 reads from "resp.0.<list>.10.".
    const std::string rowPrefix = listPrefix + std::to_string(row) + ".";
    for (const QueryField& field : fields) {
      // Fields are read in the order the caller listed them, one full row before the next.
      readField(answer, rowPrefix + field.name, field);
    }
  }
  // Reached only when nothing threw, so a failed query leaves no exit trace.
  platform::trace(std::string("exit ") + operation);
  return count;
}

// Not a list: one named attribute is sent and the single "resp.0.attrVal" string comes back. It
// requires a login.
std::string Session::getCoreGroupRemoteAttributeString(const std::string& attributeName) {
  platform::trace("getCoreGroupRemoteAttributeString");
  requireLoggedIn("Not logged in.");
  const NVPSet answer = sendSingleOperation(
      {{"req.0.type", "getCoreGroupRemoteAttr"}, {"req.0.attrName", attributeName}});
  const std::string value = answer.getString("resp.0.attrVal");
  platform::trace("exit getCoreGroupRemoteAttributeString");
  return value;
}

// The only query here that needs just a connection, not a login. It sends no arguments besides the
// type.
int Session::getInterfacesInfo(std::vector<std::string>& names, std::vector<std::string>& ids) {
  return runListQuery("getInterfacesInfo", "getInterfacesInfo", {}, false, "interface",
                      {text("name", names), text("id", ids)});
}

int Session::getCoreGroupClassidPeriodsInfo(std::vector<std::string>& keys,
                                            std::vector<std::string>& shortLabels,
                                            std::vector<std::string>& longLabels,
                                            std::vector<std::string>& periodTypes,
                                            std::vector<std::string>& displayModes) {
  // The trace name and the request type differ in letter case ("Classid" versus "ClassId"). Only
  // the second goes to the server. displayMode may be absent and then reads as "".
  return runListQuery("getCoreGroupClassidPeriodsInfo", "getCoreGroupClassIdPeriodsInfo", {},
                      true, "period",
                      {text("key", keys), text("shortLabel", shortLabels),
                       text("longLabel", longLabels), text("periodType", periodTypes),
                       optionalText("displayMode", displayModes)});
}

int Session::getGradesForForm(const std::string& formEntid, std::vector<std::string>& userIDs,
                              std::vector<std::string>& pointsAwarded) {
  // The form's entid is the one argument. Each response row gives a user ID and that user's points
  // as text.
  return runListQuery("getGradesForForm", "getGradesForForm", {{"req.0.formEntid", formEntid}},
                      true, "response",
                      {text("userID", userIDs), text("pointsAwarded", pointsAwarded)});
}

int Session::getGradedFormListForClass(const std::string& classID,
                                       std::vector<std::string>& entids,
                                       std::vector<std::string>& gradingLastModDates,
                                       std::vector<std::string>& types,
                                       std::vector<std::string>& titles,
                                       std::vector<std::string>& classIDs,
                                       std::vector<std::string>& pointsAvailable) {
  // Filters by the class ID argument. It reads the same six columns as
  // getGradedFormListForTeacher, so the same vectors could serve either call.
  return runListQuery("getGradedFormListForClass", "getGradedFormListForClass",
                      {{"req.0.classID", classID}}, true, "form",
                      {text("entid", entids), text("gradingLastModDate", gradingLastModDates),
                       text("type", types), text("title", titles), text("classID", classIDs),
                       text("pointsAvailable", pointsAvailable)});
}

int Session::getGradedFormListForTeacher(std::vector<std::string>& entids,
                                         std::vector<std::string>& gradingLastModDates,
                                         std::vector<std::string>& types,
                                         std::vector<std::string>& titles,
                                         std::vector<std::string>& classIDs,
                                         std::vector<std::string>& pointsAvailable) {
  // Sends no argument beyond the type and needs a login. Rows come from the "form" list like the
  // class variant.
  return runListQuery("getGradedFormListForTeacher", "getGradedFormListForTeacher", {}, true,
                      "form",
                      {text("entid", entids), text("gradingLastModDate", gradingLastModDates),
                       text("type", types), text("title", titles), text("classID", classIDs),
                       text("pointsAvailable", pointsAvailable)});
}

int Session::getDistrictSchoolsInfo(std::vector<std::string>& aliases,
                                    std::vector<std::string>& titles,
                                    std::vector<std::string>& entids,
                                    std::vector<std::string>& schoolIDs) {
  return runListQuery("getDistrictSchoolsInfo", "getDistrictSchoolsInfo", {}, true, "school",
                      {text("alias", aliases), text("title", titles), text("entid", entids),
                       text("schoolID", schoolIDs)});
}

int Session::getCoreGroupsInfo(bool includeImplicitCoreGroups, std::vector<std::string>& titles,
                               std::vector<std::string>& entids,
                               std::vector<std::string>& aliases,
                               std::vector<std::string>& legacyIDs,
                               std::vector<int>& isDistrict) {
  // The bool travels as text made by strutil::fromBool. legacyID is built inline because no helper
  // makes a legacyText field. isDistrict must be present in every row.
  return runListQuery(
      "getCoreGroupsInfo", "getCoreGroupsInfo",
      {{"req.0.includeImplicitCoreGroups", strutil::fromBool(includeImplicitCoreGroups)}}, true,
      "group",
      {text("title", titles), text("entid", entids), text("alias", aliases),
       {"legacyID", Field::legacyText, &legacyIDs, nullptr},
       flag("isDistrict", Field::requiredFlag, isDistrict)});
}

int Session::getRosterUserInfo(const std::string& classID, std::vector<std::string>& firstNames,
                               std::vector<std::string>& lastNames,
                               std::vector<std::string>& userIDs,
                               std::vector<std::string>& screenNames,
                               std::vector<int>& isTeacher) {
  // isTeacher defaults to false, so a row without it counts as a non-teacher (0).
  return runListQuery("getRosterUserInfo", "getRosterUserInfo", {{"req.0.classID", classID}},
                      true, "user",
                      {text("firstName", firstNames), text("lastName", lastNames),
                       text("userID", userIDs), text("screenName", screenNames),
                       flag("isTeacher", Field::flagDefaultFalse, isTeacher)});
}

int Session::getCoreGroupTeachersAndGradebooks(std::vector<std::string>& teacherIDs,
                                               std::vector<std::string>& teacherNames,
                                               std::vector<std::string>& classIDs,
                                               std::vector<std::string>& classTitles,
                                               std::vector<std::string>& filenames,
                                               std::vector<int>& isActiveForExport,
                                               std::vector<int>& isActiveForReport,
                                               std::vector<std::string>& periodIDs,
                                               std::vector<std::string>& editModes) {
  // Both activity flags default to true (1) when absent. periodID and editMode default to "".
  return runListQuery("getCoreGroupTeachersAndGradebooks", "getCoreGroupTeachersAndGradebooks",
                      {}, true, "gradebook",
                      {text("teacherID", teacherIDs), text("teacherName", teacherNames),
                       text("classID", classIDs), text("classTitle", classTitles),
                       text("filename", filenames),
                       flag("isActiveForExport", Field::flagDefaultTrue, isActiveForExport),
                       flag("isActiveForReport", Field::flagDefaultTrue, isActiveForReport),
                       optionalText("periodID", periodIDs), optionalText("editMode", editModes)});
}

int Session::getCoreGroupTeachersAndClasses(std::vector<std::string>& teacherIDs,
                                            std::vector<std::string>& teacherNames,
                                            std::vector<std::string>& classIDs,
                                            std::vector<std::string>& classTitles,
                                            std::vector<std::string>& periodIDs) {
  // Reads the "record" list. Only periodID is optional; the other four columns are required in
  // each row.
  return runListQuery("getCoreGroupTeachersAndClasses", "getCoreGroupTeachersAndClasses", {},
                      true, "record",
                      {text("teacherID", teacherIDs), text("teacherName", teacherNames),
                       text("classID", classIDs), text("classTitle", classTitles),
                       optionalText("periodID", periodIDs)});
}

int Session::getGradebookInfo(std::vector<std::string>& classIDs,
                              std::vector<std::string>& classTitles,
                              std::vector<std::string>& filenames,
                              std::vector<int>& isActiveForExport,
                              std::vector<int>& isActiveForReport,
                              std::vector<std::string>& periodIDs,
                              std::vector<std::string>& editModes) {
  // Same gradebook columns as getCoreGroupTeachersAndGradebooks minus the teacher ones, read from
  // the "gradebook" list with the same defaults.
  return runListQuery("getGradebookInfo", "getGradebookInfo", {}, true, "gradebook",
                      {text("classID", classIDs), text("classTitle", classTitles),
                       text("filename", filenames),
                       flag("isActiveForExport", Field::flagDefaultTrue, isActiveForExport),
                       flag("isActiveForReport", Field::flagDefaultTrue, isActiveForReport),
                       optionalText("periodID", periodIDs), optionalText("editMode", editModes)});
}

int Session::getTaughtClassesInfo(std::vector<std::string>& ids,
                                  std::vector<std::string>& titles,
                                  std::vector<std::string>& periodIDs) {
  // Only periodID may be missing. ids and titles are required in each "class" row.
  return runListQuery("getTaughtClassesInfo", "getTaughtClassesInfo", {}, true, "class",
                      {text("id", ids), text("title", titles),
                       optionalText("periodID", periodIDs)});
}

}  // namespace vexo
