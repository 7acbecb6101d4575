// CString: the window code's text type, UTF-8 over std::string.
//
// Format is printf-style but type-checked at run time: the format usually comes from the
// string table, so the compiler cannot check it. Each conversion takes the next argument
// only when its kind fits (integers for d i u x X o c, floating point for f e g a, text
// for s, pointers for p); a conversion without a fitting argument is written out as it
// stands, %n is never honoured, and the result has no length limit. CString arguments are
// passed as text, so texts from a device are always arguments, never formats.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace zelk {

class CString;

namespace detail {
using FormatArg = std::variant<long long, unsigned long long, double, const char*, const void*>;

template <typename T>
FormatArg toFormatArg(const T& v) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return static_cast<long long>(v);
    } else if constexpr (std::is_enum_v<U>) {
        return static_cast<long long>(v);
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        return static_cast<long long>(v);
    } else if constexpr (std::is_integral_v<U>) {
        return static_cast<unsigned long long>(v);
    } else if constexpr (std::is_floating_point_v<U>) {
        return static_cast<double>(v);
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return static_cast<const char*>(v);
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, CString>) {
        return v.c_str();
    } else if constexpr (std::is_pointer_v<U>) {
        return static_cast<const void*>(v);
    } else {
        static_assert(std::is_pointer_v<U>, "CString::Format takes numbers, texts and pointers");
        return 0LL;
    }
}

std::string formatWithArgs(const char* format, const std::vector<FormatArg>& args);
}  // namespace detail

class CString {
  public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}

    // Like the framework's LPCTSTR conversion: valid until the string changes.
    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    // Overwrites the text before it goes: a CString may have held a password.
    void Empty() {
        std::fill(m_text.begin(), m_text.end(), '\0');
        m_text.clear();
    }

    template <typename... Args>
    void Format(const char* format, const Args&... args) {
        m_text = detail::formatWithArgs(format, {detail::toFormatArg(args)...});
    }
    // Loads the string table entry id; false (and empty) when there is none.
    bool LoadString(int id);

    CString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& more) {
        m_text += more.m_text;
        return *this;
    }
    CString& operator+=(const char* more) {
        m_text += more ? more : "";
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }

  private:
    std::string m_text;
};

}  // namespace zelk
