#include "jni_support.h"

#include <cstdint>
#include <vector>

namespace JniSupport {

namespace {

// Enough for the largest call, the file dialog with its argument arrays.
constexpr jint kFrameCapacity = 16;
constexpr jint kJniVersion = JNI_VERSION_1_8;
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point at the position, advancing past it; an invalid sequence
// gives U+FFFD and advances one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& position)
{
    const auto byteAt = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The second byte's range: the narrower ones exclude overlong forms,
    // surrogates and code points past U+10FFFF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++position;
        return kReplacement;
    }
    if (position + length > text.size() || byteAt(position + 1) < secondLow || byteAt(position + 1) > secondHigh) {
        ++position;
        return kReplacement;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char next = byteAt(position + index);
        if (!IsContinuation(next)) {
            ++position;
            return kReplacement;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    position += length;
    return codePoint;
}

void AppendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsHighSurrogate(jchar unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(jchar unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

JavaThreadScope::JavaThreadScope(JavaVM* vm) : vm_(vm)
{
    if (vm_ == nullptr) {
        return;
    }
    attachResult_ = vm_->GetEnv(reinterpret_cast<void**>(&env_), kJniVersion);
    if (attachResult_ == JNI_EDETACHED) {
        attachResult_ = vm_->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr);
        attachedHere_ = attachResult_ == JNI_OK;
    }
    if (attachResult_ != JNI_OK) {
        env_ = nullptr;
        return;
    }
    framePushed_ = env_->PushLocalFrame(kFrameCapacity) == 0;
    if (!framePushed_) {
        ClearException(env_);
    }
}

JavaThreadScope::~JavaThreadScope()
{
    if (framePushed_) {
        ClearException(env_);
        env_->PopLocalFrame(nullptr);
    }
    if (attachedHere_) {
        vm_->DetachCurrentThread();
    }
}

bool ClearException(JNIEnv* env)
{
    if (env->ExceptionCheck() == JNI_FALSE) {
        return false;
    }
    env->ExceptionClear();
    return true;
}

jstring ToJavaString(JNIEnv* env, const std::string& text)
{
    std::vector<jchar> units;
    units.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const char32_t codePoint = NextCodePoint(text, position);
        if (codePoint >= 0x10000) {
            const char32_t offset = codePoint - 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (offset & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(codePoint));
        }
    }
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

std::string FromJavaString(JNIEnv* env, jstring text)
{
    if (text == nullptr) {
        return std::string();
    }
    const jsize length = env->GetStringLength(text);
    std::vector<jchar> units(static_cast<std::size_t>(length));
    env->GetStringRegion(text, 0, length, units.data());
    std::string converted;
    converted.reserve(units.size());
    for (std::size_t index = 0; index < units.size(); ++index) {
        const jchar unit = units[index];
        if (IsHighSurrogate(unit) && index + 1 < units.size() && IsLowSurrogate(units[index + 1])) {
            AppendUtf8(converted, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[index + 1] - 0xDC00));
            ++index;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(converted, kReplacement);
        } else {
            AppendUtf8(converted, unit);
        }
    }
    return converted;
}

}  // namespace JniSupport
