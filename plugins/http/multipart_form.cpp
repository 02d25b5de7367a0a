/*
 * Collects form fields and encodes them as one multipart/form-data body. The Add methods store
 * fields in order; Build writes them out and records in a Layout where the boundaries and the data
 * landed. Encode uses that record to check a random boundary against the content and, on a clash,
 * to overwrite it in place without reading any file again.
 */
#include "plugins/http/multipart_form.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"

namespace rp::http {

namespace {

// A media type is "type/subtype" plus parameters: printable characters only, so nothing can
// end the part's header line.
bool SafeContentType(std::string_view type) {
  // The unsigned type in the loop keeps bytes from 0x80 up out of the control range, so they pass.
  if (type.empty() || type.find('/') == std::string_view::npos) return false;
  for (unsigned char c : type)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Gives 23 fixed characters plus 24 random ones, 47 each time. Encode relies on that constant
// length when it swaps boundaries.
std::string RandomBoundary() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the terminating null: 63 - 2 = 61 is the index of
  // the last of 62 characters.
  std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
  std::string boundary = "----RingpegFormBoundary";
  for (int i = 0; i < 24; ++i) boundary += kAlphabet[pick(rng)];
  return boundary;
}

}  // namespace

// The percent sign itself is left alone, so the encoding cannot be reversed: a quote and a literal
// %22 both come out as %22.
std::string EscapeFormName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '"': out += "%22"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

bool MultipartForm::AddFileField(Field field) {
  if (!SafeContentType(field.contentType)) {
    // The name is escaped here too, so a line break in it cannot split the log line.
    LogError("http form: field \"" + EscapeFormName(field.name) + "\" left out: unusable content type");
    return false;
  }
  fields_.push_back(std::move(field));
  return true;
}

bool MultipartForm::AddFile(std::string name, std::vector<std::uint8_t> bytes, std::string fileName,
                            std::string contentType) {
  return AddFileField({std::move(name), std::string(bytes.begin(), bytes.end()), std::nullopt, std::move(fileName),
                       std::move(contentType)});
}

bool MultipartForm::AddFile(std::string name, RegularFile file, std::string fileName, std::string contentType) {
  // The data stays empty; Build goes by the presence of the file.
  return AddFileField({std::move(name), {}, std::move(file), std::move(fileName), std::move(contentType)});
}

void MultipartForm::AddText(std::string name, std::string value) {
  // Without a file name, Build writes neither a filename nor a Content-Type for the part.
  fields_.push_back({std::move(name), std::move(value), std::nullopt, std::nullopt, {}});
}

// The first pass makes the headers and adds up the size, the second writes the body. With a
// 47-character boundary, the closing delimiter takes 2 + 47 + 4 = 53 bytes, and a text field "a"
// holding "hi" takes 2 + 47 + 46 + 2 + 2 = 99, so 152 are reserved.
Result<std::string> MultipartForm::Build(std::string_view boundary, Layout& layout) const {
  std::vector<std::string> headers;
  headers.reserve(fields_.size());
  size_t total = 2 + boundary.size() + 4;
  for (const Field& f : fields_) {
    std::string header = "\r\nContent-Disposition: form-data; name=\"" + EscapeFormName(f.name) + "\"";
    if (f.fileName) header += "; filename=\"" + EscapeFormName(*f.fileName) + "\"\r\nContent-Type: " + f.contentType;
    header += "\r\n\r\n";
    total += 2 + boundary.size() + header.size() + (f.file ? f.file->Size() : f.data.size()) + 2;
    headers.push_back(std::move(header));
  }
  // One allocation of the final size: a file is read into its place in the body, and the body
  // never moves while it grows.
  std::string body;
  body.reserve(total);
  layout = {};
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Field& f = fields_[i];
    body += "--";
    // Noted after the dashes, so the offset points at the boundary's own first character.
    layout.boundaries.push_back(body.size());
    body += boundary;
    body += headers[i];
    size_t dataStart = body.size();
    if (f.file) {
      if (auto read = f.file->AppendTo(body); !read.ok()) return Error{read.error()};
    } else {
      body += f.data;
    }
    // Measured from what was actually appended, not from the size the file reported earlier.
    layout.data.emplace_back(dataStart, body.size() - dataStart);
    body += "\r\n";
  }
  body += "--";
  layout.boundaries.push_back(body.size());
  body += boundary;
  body += "--\r\n";
  return body;
}

bool MultipartForm::BoundaryIsFree(std::string_view boundary, std::string_view body, const Layout& layout) const {
  for (const Field& f : fields_)
    if (f.name.find(boundary) != std::string::npos || (f.fileName && f.fileName->find(boundary) != std::string::npos))
      return false;
  // Searches the data ranges, not the whole body, where the delimiters themselves would always
  // match.
  for (auto [start, size] : layout.data)
    if (body.substr(start, size).find(boundary) != std::string_view::npos) return false;
  return true;
}

// Uses the boundary as given, with no check that the fields are free of it.
Result<std::string> MultipartForm::EncodeWith(std::string_view boundary) const {
  Layout layout;
  return Build(boundary, layout);
}

Result<MultipartForm::Encoded> MultipartForm::Encode() const {
  std::string boundary = RandomBoundary();
  Layout layout;
  auto built = Build(boundary, layout);
  if (!built.ok()) return Error{built.error()};
  std::string& body = built.value();
  // Every boundary has one length, so another one is written over the first in place.
  while (!BoundaryIsFree(boundary, body, layout)) {
    boundary = RandomBoundary();
    for (size_t at : layout.boundaries) std::copy(boundary.begin(), boundary.end(), body.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Built before the boundary is moved into the result.
  std::string contentType = "multipart/form-data; boundary=" + boundary;
  return Encoded{std::move(body), std::move(boundary), std::move(contentType)};
}

}  // namespace rp::http
