// The host's own views through the JNI bridge, which needs no engine, and
// the ITM buffer, which the service does not have.
#include <string>

#include "front_pattern.h"
#include "web_java_interface.h"

namespace AsyncInterface {

void WebScope::FileDialog(const Json::Value& description, const FileCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("FileDialog");
    std::string fileName;
    int extensionIndex = 0;
    if (WebJavaInterface::getInstance()->FileDialog(description, fileName, extensionIndex) != 0) {
        Answer(error, "File Dialog failed");
        return;
    }
    Answer(success, fileName, extensionIndex);
}

void WebScope::SetDisassemblyViewAddress(const std::string& address, const IntCallback& success)
{
    QX_FRONT_CALLING("SetDisassemblyViewAddress(%s)", address.c_str());
    const int result = WebJavaInterface::getInstance()->SetDisassemblyViewAddress(address);
    Answer(success, result);
}

void WebScope::SetEditorViewLocation(const std::string& file, int line, const IntCallback& success)
{
    QX_FRONT_CALLING("SetEditorViewLocation(%s, %d)", file.c_str(), line);
    const int result = WebJavaInterface::getInstance()->SetEditorViewLocation(file, line);
    Answer(success, result);
}

void WebScope::BufferItmTraceData(std::uint32_t handle, const UIntCallback&, const ErrorCallback& error)
{
    QX_FRONT_CALLING("BufferItmTraceData(%u)", handle);
    Answer(error, "BufferITMTrace not implemented: ");
}

}  // namespace AsyncInterface
