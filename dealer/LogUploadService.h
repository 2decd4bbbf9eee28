// The support log service: POST /public/app/uploadLog takes the client's
// multipart form ("companyId", "customerNo", "deviceType", "platform",
// "appVerCode" and the ZIP archive "file" named "log.zip") and stores the
// archive with its fields under "<state folder>/uploads/". The answer is
// {"code":"0",...} when it was stored, another code with a message when the
// form was refused.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace dealer {

void AddLogUploadService(httplib::Server& http, const std::string& stateDir);

} // namespace dealer
