// Reading pages by URL for the rest of the framework, through the process-wide URL reader.
#pragma once

#include <string>
#include <vector>

namespace vexo {
namespace platform {

// readUrl always goes direct and answers true only for a complete page with status 200;
// after a failed transfer the error text holds libcurl's description.
bool startUrlReader();
bool readUrl(const std::string& url, std::vector<unsigned char>& body, std::string& errorText,
             int& httpStatus, const std::string& clientAppName,
             const std::string& secondClientString);
void stopUrlReader();

}  // namespace platform
}  // namespace vexo
