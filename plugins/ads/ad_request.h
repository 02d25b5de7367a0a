#pragma once
// What a load asks the network for. The game only ever sends the default request: no
// targeting, keywords or extras.
#include <string>
#include <vector>

namespace rp::ads {

class AdRequest {
 public:
  class Builder {
   public:
    Builder& AddKeyword(std::string keyword) {
      keywords_.push_back(std::move(keyword));
      return *this;
    }
    AdRequest Build() const { return AdRequest(keywords_); }

   private:
    std::vector<std::string> keywords_;
  };

  const std::vector<std::string>& Keywords() const { return keywords_; }

 private:
  explicit AdRequest(std::vector<std::string> keywords) : keywords_(std::move(keywords)) {}
  std::vector<std::string> keywords_;
};

}  // namespace rp::ads
