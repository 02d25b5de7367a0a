#pragma once
// A multipart/form-data body. Field names and file names are data: quotes and line breaks in
// them are percent-encoded as browsers do, so no name can end its header or start a part.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/file_read.h"
#include "engine/core/result.h"

namespace rp::http {

class MultipartForm {
 public:
  // False (and the field is left out) when the content type could break its header line.
  bool AddFile(std::string name, std::vector<std::uint8_t> bytes, std::string fileName, std::string contentType);
  // A file on disk, read when the form is encoded straight into the body, so an upload holds
  // the file's bytes once, in the body it is sent from.
  bool AddFile(std::string name, RegularFile file, std::string fileName, std::string contentType);
  void AddText(std::string name, std::string value);

  struct Encoded {
    std::string body;
    std::string boundary;
    // The request's Content-Type header value.
    std::string contentType;
  };
  // A boundary that occurs in no field's data is picked at random for each call. An error when
  // a file added from disk cannot be read.
  Result<Encoded> Encode() const;
  // The body for a given boundary; for tests that need fixed bytes.
  Result<std::string> EncodeWith(std::string_view boundary) const;

  size_t FieldCount() const { return fields_.size(); }

 private:
  struct Field {
    std::string name;
    std::string data;
    std::optional<RegularFile> file;
    std::optional<std::string> fileName;
    std::string contentType;
  };
  // Where the delimiters and each field's data landed in a body.
  struct Layout {
    std::vector<size_t> boundaries;
    std::vector<std::pair<size_t, size_t>> data;
  };
  bool AddFileField(Field field);
  Result<std::string> Build(std::string_view boundary, Layout& layout) const;
  bool BoundaryIsFree(std::string_view boundary, std::string_view body, const Layout& layout) const;
  std::vector<Field> fields_;
};

// The encoding of a name inside a quoted header parameter: '"', CR and LF become %22, %0D, %0A.
std::string EscapeFormName(std::string_view name);

}  // namespace rp::http
