// ShortString: a text of at most 255 characters (bytes, code page 437), cut on every assignment.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ShortString {
 public:
  static constexpr size_t kMax = 255;

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT: texts convert implicitly
  ShortString(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }  // NOLINT
  ShortString(const std::string& s) { assign(s); }                                      // NOLINT

  // Replaces the text, cut at 255 characters. This function can't fail.
  void assign(std::string_view s) {
    len_ = static_cast<uint8_t>(s.size() > kMax ? kMax : s.size());
    if (len_) std::memcpy(buf_, s.data(), len_);
  }

  size_t size() const { return len_; }
  uint8_t length() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return buf_; }
  std::string_view view() const { return std::string_view(buf_, len_); }
  std::string str() const { return std::string(buf_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT

  // 0-based character access; out of range gives 0 (and writes nothing).
  uint8_t at(size_t i) const { return i < len_ ? static_cast<uint8_t>(buf_[i]) : 0; }
  void set(size_t i, char c) {
    if (i < len_) buf_[i] = c;
  }

  // Appends as much as fits; returns false when anything was cut.
  bool append(std::string_view s) {
    size_t room = kMax - len_;
    size_t n = s.size() < room ? s.size() : room;
    if (n) std::memcpy(buf_ + len_, s.data(), n);
    len_ = static_cast<uint8_t>(len_ + n);
    return n == s.size();
  }
  bool push_back(char c) { return append(std::string_view(&c, 1)); }

  // Inserts at 0-based pos (clamped to the end); what would pass 255 characters is lost at the
  // end of the text.
  void insert(size_t pos, std::string_view s) {
    if (pos > len_) pos = len_;
    std::string t = str();
    t.insert(pos, s);
    assign(t);
  }
  // Deletes up to n characters from 0-based pos; nothing when pos is past the end.
  void erase(size_t pos, size_t n) {
    if (pos >= len_) return;
    if (n > len_ - pos) n = len_ - pos;
    std::memmove(buf_ + pos, buf_ + pos + n, len_ - pos - n);
    len_ = static_cast<uint8_t>(len_ - n);
  }
  // Cuts the text to at most cap characters.
  void truncate(size_t cap) {
    if (cap < len_) len_ = static_cast<uint8_t>(cap);
  }
  // 0-based position of the first occurrence, or npos.
  size_t find(std::string_view s, size_t from = 0) const { return view().find(s, from); }
  size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  static constexpr size_t npos = std::string_view::npos;

  ShortString substr(size_t pos, size_t n = kMax) const {
    if (pos >= len_) return ShortString();
    return ShortString(view().substr(pos, n));
  }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const char* b) {
    return a.view() == std::string_view(b ? b : "");
  }
  friend ShortString operator+(const ShortString& a, std::string_view b) {
    ShortString r = a;
    r.append(b);
    return r;
  }

 private:
  uint8_t len_ = 0;
  char buf_[kMax] = {};
};
