#pragma once
// libcurl, loaded the first time a request needs it instead of with the program: the player then
// starts without the library and the dozens it pulls in (Kerberos, LDAP, SSH, TLS), which only a
// developer's level upload uses. Inside rp::http the names below stand for libcurl's functions of
// the same name and bind on their first call; the header's types and constants are used as usual.
#include <curl/curl.h>

#include <string>

namespace rp::http {

namespace curl_on_demand {

// The loaded library, or nullptr when it cannot be loaded (then `why`, if given, says why). Loads
// once, from any thread.
void* Library(std::string* why = nullptr);
// The address of one of libcurl's functions, or nullptr.
void* Symbol(const char* name);

template <class F>
class Function;

template <class R, class... A>
class Function<R(A...)> {
 public:
  explicit constexpr Function(const char* name) : name_(name) {}
  // Without the library every call returns `R{}` (a null handle); callers test for the library first.
  R operator()(A... a) const {
    auto* f = reinterpret_cast<R (*)(A...)>(Symbol(name_));
    if (!f) return R();
    return f(a...);
  }

 private:
  const char* name_;
};

template <class R, class... A>
class Function<R(A..., ...)> {
 public:
  explicit constexpr Function(const char* name) : name_(name) {}
  template <class... More>
  R operator()(A... a, More... more) const {
    auto* f = reinterpret_cast<R (*)(A..., ...)>(Symbol(name_));
    if (!f) return R();
    return f(a..., more...);
  }

 private:
  const char* name_;
};

}  // namespace curl_on_demand

#define RP_CURL_ON_DEMAND(name) inline const curl_on_demand::Function<decltype(::name)> name{#name};
RP_CURL_ON_DEMAND(curl_global_init)
RP_CURL_ON_DEMAND(curl_easy_init)
RP_CURL_ON_DEMAND(curl_easy_setopt)
RP_CURL_ON_DEMAND(curl_easy_getinfo)
RP_CURL_ON_DEMAND(curl_easy_strerror)
RP_CURL_ON_DEMAND(curl_easy_cleanup)
RP_CURL_ON_DEMAND(curl_slist_append)
RP_CURL_ON_DEMAND(curl_slist_free_all)
RP_CURL_ON_DEMAND(curl_multi_init)
RP_CURL_ON_DEMAND(curl_multi_add_handle)
RP_CURL_ON_DEMAND(curl_multi_remove_handle)
RP_CURL_ON_DEMAND(curl_multi_perform)
RP_CURL_ON_DEMAND(curl_multi_info_read)
RP_CURL_ON_DEMAND(curl_multi_poll)
RP_CURL_ON_DEMAND(curl_multi_wakeup)
RP_CURL_ON_DEMAND(curl_multi_cleanup)
#undef RP_CURL_ON_DEMAND

}  // namespace rp::http
