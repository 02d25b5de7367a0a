#include "plugins/http/multipart_form.h"

#include <random>

#include "engine/core/log.h"

namespace rp::http {

namespace {

// A media type is "type/subtype" plus parameters: printable characters only, so nothing can
// end the part's header line.
bool SafeContentType(std::string_view type) {
  if (type.empty() || type.find('/') == std::string_view::npos) return false;
  for (unsigned char c : type)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string RandomBoundary() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
  std::string boundary = "----RingpegFormBoundary";
  for (int i = 0; i < 24; ++i) boundary += kAlphabet[pick(rng)];
  return boundary;
}

}  // namespace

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

bool MultipartForm::AddFile(std::string name, std::vector<std::uint8_t> bytes, std::string fileName,
                            std::string contentType) {
  if (!SafeContentType(contentType)) {
    LogError("http form: field \"" + EscapeFormName(name) + "\" left out: unusable content type");
    return false;
  }
  fields_.push_back({std::move(name), std::string(bytes.begin(), bytes.end()), std::move(fileName), std::move(contentType)});
  return true;
}

void MultipartForm::AddText(std::string name, std::string value) {
  fields_.push_back({std::move(name), std::move(value), std::nullopt, {}});
}

bool MultipartForm::BoundaryIsFree(std::string_view boundary) const {
  for (const Field& f : fields_)
    if (f.data.find(boundary) != std::string::npos || f.name.find(boundary) != std::string::npos ||
        (f.fileName && f.fileName->find(boundary) != std::string::npos))
      return false;
  return true;
}

std::string MultipartForm::EncodeWith(std::string_view boundary) const {
  std::string body;
  for (const Field& f : fields_) {
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"" + EscapeFormName(f.name) + "\"";
    if (f.fileName) {
      body += "; filename=\"" + EscapeFormName(*f.fileName) + "\"\r\nContent-Type: " + f.contentType;
    }
    body += "\r\n\r\n";
    body += f.data;
    body += "\r\n";
  }
  body += "--";
  body += boundary;
  body += "--\r\n";
  return body;
}

MultipartForm::Encoded MultipartForm::Encode() const {
  std::string boundary = RandomBoundary();
  while (!BoundaryIsFree(boundary)) boundary = RandomBoundary();
  return {EncodeWith(boundary), boundary, "multipart/form-data; boundary=" + boundary};
}

}  // namespace rp::http
