#pragma once
// A multipart/form-data body. Field names and file names are data: quotes and line breaks in
// them are percent-encoded as browsers do, so no name can end its header or start a part.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rp::http {

class MultipartForm {
 public:
  // False (and the field is left out) when the content type could break its header line.
  bool AddFile(std::string name, std::vector<std::uint8_t> bytes, std::string fileName, std::string contentType);
  void AddText(std::string name, std::string value);

  struct Encoded {
    std::string body;
    std::string boundary;
    // The request's Content-Type header value.
    std::string contentType;
  };
  // A boundary that occurs in no field's data is picked at random for each call.
  Encoded Encode() const;
  // The body for a given boundary; for tests that need fixed bytes.
  std::string EncodeWith(std::string_view boundary) const;

  size_t FieldCount() const { return fields_.size(); }

 private:
  struct Field {
    std::string name;
    std::string data;
    std::optional<std::string> fileName;
    std::string contentType;
  };
  bool BoundaryIsFree(std::string_view boundary) const;
  std::vector<Field> fields_;
};

// The encoding of a name inside a quoted header parameter: '"', CR and LF become %22, %0D, %0A.
std::string EscapeFormName(std::string_view name);

}  // namespace rp::http
