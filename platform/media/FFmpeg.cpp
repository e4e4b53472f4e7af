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

InputContext openInput(const std::string& hostPath, int* error, const InputOptions& options)
{
    installLogRouting();
    const AVInputFormat* format = options.format ? av_find_input_format(options.format) : nullptr;
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, hostPath.c_str(), format, &settings);
    av_dict_free(&settings);
    if (rc < 0) {
        if (error)
            *error = rc;
        return nullptr;
    }
    InputContext context(raw);
    rc = options.findStreamInfo ? avformat_find_stream_info(context.get(), nullptr) : 0;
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
