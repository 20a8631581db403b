/*
 * Each conversion asks Windows for the size first, then fills a string of that size. The length -1
 * includes the terminating zero, which the last resize drops, so empty text stays empty.
 */
#pragma once

// UTF-8 command-line text to Windows' UTF-16 and back, for the check programs.

#include <windows.h>

#include <string>

inline std::wstring wide (const char* text)
{
    std::wstring result (MultiByteToWideChar (CP_UTF8, 0, text, -1, nullptr, 0), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, text, -1, result.data(), (int) result.size());
    result.resize (result.size() - 1);
    return result;
}

inline std::string narrow (const wchar_t* text)
{
    std::string result (WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), (int) result.size(), nullptr, nullptr);
    result.resize (result.size() - 1);
    return result;
}
