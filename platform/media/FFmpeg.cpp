#include "platform/media/FFmpeg.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/foundation/Log.h"

namespace av::ffmpeg {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

namespace {

void logCallback(void* avcl, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        ns::log("FFmpeg: " + text);
}

}

void installLogRouting()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logCallback); });
}

InputContext openInput(const std::string& hostPath, int* error, bool findStreamInfo)
{
    installLogRouting();
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, hostPath.c_str(), nullptr, nullptr);
    if (rc < 0) {
        if (error)
            *error = rc;
        return nullptr;
    }
    InputContext context(raw);
    rc = findStreamInfo ? avformat_find_stream_info(context.get(), nullptr) : 0;
    if (rc < 0) {
        if (error)
            *error = rc;
        return nullptr;
    }
    if (error)
        *error = 0;
    return context;
}

}
