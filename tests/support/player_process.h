#pragma once
// The player as a child process under a test's Xvfb: its --dump-board lines read as they come,
// parsed into screen points and boxes, and its screenshots read pixel by pixel. The including
// test target defines RINGPEG_PLAYER, the player's path.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <stb_image.h>

namespace rp::testing {

using Clock = std::chrono::steady_clock;

// The player as a child process whose output is read line by line with a time limit.
class Player {
 public:
  // `env`: variables set for the player alone (a locale, say), over the test's own.
  explicit Player(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::vector<char*> argv;
      std::string exe = RINGPEG_PLAYER;
      argv.push_back(exe.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Player() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The next line, or nothing when none came within the time or the player ended.
  std::optional<std::string> Line(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    auto deadline = Clock::now() + within;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        lines_.push_back(line);
        return line;
      }
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, size_t(n));
    }
  }
  // Reads until a line starting with `prefix`; that line, or nothing.
  std::optional<std::string> Until(const std::string& prefix, std::chrono::milliseconds within = std::chrono::seconds(10)) {
    auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
      auto l = Line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!l) return std::nullopt;
      if (l->rfind(prefix, 0) == 0) return l;
    }
    return std::nullopt;
  }
  // Waits for the player to end; its exit status, or -1 when it did not end in time.
  int Wait(std::chrono::seconds within = std::chrono::seconds(20)) {
    auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
      while (Line(std::chrono::milliseconds(50))) {
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        while (Line(std::chrono::milliseconds(50))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // The process id, for a test that ends the player as a crash or the system would.
  pid_t Pid() const { return pid_; }
  // Asks the player to close, as the window's close button does (the window system's quit).
  void Close() {
    if (pid_ > 0 && !reaped_) kill(pid_, SIGTERM);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string buffer_;
  std::vector<std::string> lines_;
};

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // Colour at a screen point (origin bottom left), 0..1.
  glm::vec3 At(glm::vec2 p) const {
    int x = std::clamp(int(p.x), 0, w - 1), y = std::clamp(h - 1 - int(p.y), 0, h - 1);
    const unsigned char* c = &rgba[(size_t(y) * w + x) * 4];
    return glm::vec3(c[0], c[1], c[2]) / 255.0f;
  }
};

// "board.png" of level 13 in a --visit run is "board-13.png".
inline std::filesystem::path VisitShot(const std::filesystem::path& file, int level) {
  return file.parent_path() / (file.stem().string() + "-" + std::to_string(level) + file.extension().string());
}

inline Image LoadPng(const std::filesystem::path& file) {
  Image im;
  int n;
  unsigned char* data = stbi_load(file.string().c_str(), &im.w, &im.h, &n, 4);
  if (data) {
    im.rgba.assign(data, data + size_t(im.w) * im.h * 4);
    stbi_image_free(data);
  }
  return im;
}

// Lighting scales a colour and adds a little white; the hue stays.
inline bool SameHue(glm::vec3 got, glm::vec3 want) {
  if (glm::length(got) < 0.15f) return false;
  return glm::dot(glm::normalize(got), glm::normalize(want)) > 0.97f;
}

struct Box {
  glm::vec2 lo, hi;
  bool Contains(glm::vec2 p) const { return p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y; }
};

// Where a shown label's letters fall: their screen box (outline included), the pixel size they are
// drawn at and the size the label asked for, their colour, and the page and button they stand on
// ("-" for none).
struct Ink {
  Box box;
  float px = 0, wantPx = 0;
  glm::vec3 colour{1};
  bool outline = false;
  std::string page, button, text;
};

// A shown button's screen box, the opacity of its picture (0 for a clear one) and its page.
struct ButtonBox {
  Box box;
  float opacity = 0;
  std::string page, name;
};

struct Report {
  // The page drawn over the other shown ones, "-" for none.
  std::string topPage;
  std::vector<Ink> inks;
  std::vector<ButtonBox> buttonBoxes;
  std::vector<glm::vec2> postTaps, postTops;
  std::vector<std::pair<glm::vec2, glm::vec3>> hoops;
  std::map<std::string, glm::vec2> buttons;
  std::vector<std::pair<std::string, Box>> images;
  // The page of each of `images`, "-" for none.
  std::vector<std::string> imagePages;
  std::vector<std::pair<std::string, Box>> texts;
  std::set<std::string> pagesShown;
  // The free space the board is framed into, and the screen boxes of posts and hoops.
  std::optional<Box> area;
  std::vector<Box> postBoxes, hoopBoxes;
  std::vector<glm::vec2> lifts;
  // By post: the screen box of its hoops, and of its top hoop were it lifted.
  std::map<int, Box> stackBoxes, liftBoxes;
  std::optional<bool> backgroundCovers;
};

inline Report Parse(const std::vector<std::string>& lines) {
  Report r;
  for (const std::string& l : lines) {
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "post") {
      int i;
      glm::vec2 tap, top;
      in >> i >> tap.x >> tap.y >> top.x >> top.y;
      r.postTaps.push_back(tap);
      r.postTops.push_back(top);
    } else if (kind == "hoop") {
      int i;
      glm::vec2 p;
      glm::vec3 c;
      in >> i >> p.x >> p.y >> c.r >> c.g >> c.b;
      r.hoops.emplace_back(p, c);
    } else if (kind == "button") {
      // A button's name may have spaces ("watch video"): the point is the line's last two words.
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      if (words.size() < 3 || words.back() == "shown" || words.back() == "hidden") continue;
      std::string name = words[0];
      for (size_t k = 1; k + 2 < words.size(); ++k) name += " " + words[k];
      r.buttons[name] = {std::stof(words[words.size() - 2]), std::stof(words.back())};
    } else if (kind == "image") {
      std::string sprite;
      Box b;
      std::string page = "-";
      in >> sprite >> b.lo.x >> b.lo.y >> b.hi.x >> b.hi.y >> page;
      r.images.emplace_back(sprite, b);
      r.imagePages.push_back(page);
    } else if (kind == "text") {
      Box b;
      in >> b.lo.x >> b.lo.y >> b.hi.x >> b.hi.y;
      std::string s;
      std::getline(in, s);
      r.texts.emplace_back(s.empty() ? s : s.substr(1), b);
    } else if (kind == "ink") {
      Ink k;
      int outline = 0;
      in >> k.box.lo.x >> k.box.lo.y >> k.box.hi.x >> k.box.hi.y >> k.px >> k.wantPx >> k.colour.r >> k.colour.g >> k.colour.b >>
          outline >> std::ws;
      k.outline = outline != 0;
      std::getline(in, k.page, '\t');
      std::getline(in, k.button, '\t');
      std::getline(in, k.text);
      r.inks.push_back(k);
    } else if (kind == "top") {
      in >> r.topPage;
    } else if (kind == "buttonbox") {
      ButtonBox b;
      in >> b.box.lo.x >> b.box.lo.y >> b.box.hi.x >> b.box.hi.y >> b.opacity >> std::ws;
      std::getline(in, b.page, '\t');
      std::getline(in, b.name);
      r.buttonBoxes.push_back(b);
    } else if (kind == "area") {
      Box b;
      in >> b.lo.x >> b.lo.y >> b.hi.x >> b.hi.y;
      r.area = b;
    } else if (kind == "postbox" || kind == "hoopbox") {
      int i;
      Box b;
      in >> i >> b.lo.x >> b.lo.y >> b.hi.x >> b.hi.y;
      (kind == "postbox" ? r.postBoxes : r.hoopBoxes).push_back(b);
    } else if (kind == "stackbox" || kind == "liftbox") {
      int i;
      Box b;
      in >> i >> b.lo.x >> b.lo.y >> b.hi.x >> b.hi.y;
      (kind == "stackbox" ? r.stackBoxes : r.liftBoxes)[i] = b;
    } else if (kind == "lift") {
      int i;
      glm::vec2 p;
      in >> i >> p.x >> p.y;
      r.lifts.push_back(p);
    } else if (kind == "background") {
      std::string how;
      in >> how;
      r.backgroundCovers = how == "covers";
    } else if (kind == "page") {
      std::string key, state;
      in >> key >> state;
      if (state == "shown") r.pagesShown.insert(key);
      else r.pagesShown.erase(key);
    }
  }
  return r;
}

// Share of near-white pixels in a box: letters fill some of it, never all.
inline float WhiteShare(const Image& im, Box b) {
  int white = 0, total = 0;
  for (float x = b.lo.x; x <= b.hi.x; x += 2)
    for (float y = b.lo.y; y <= b.hi.y; y += 2, ++total) {
      glm::vec3 c = im.At({x, y});
      if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
    }
  return total ? float(white) / float(total) : 0;
}

inline std::optional<Box> FindText(const Report& r, const std::string& prefix) {
  for (auto& [s, b] : r.texts)
    if (s.rfind(prefix, 0) == 0) return b;
  return std::nullopt;
}

}  // namespace rp::testing

namespace rp::testing {

// The window shapes every screen is fitted to: portrait phones from narrow to wide, a tall one,
// and landscape windows.
inline const std::vector<glm::ivec2> kFittedWindows = {{360, 960}, {432, 960}, {540, 960},
                                                       {1080, 1920}, {960, 540}, {1080, 608}};

// The dump of a --visit run cut at each step's final report (each opens with its "area" line):
// one report per step, in the order of the steps.
inline std::vector<Report> PerStep(const std::vector<std::string>& lines) {
  std::vector<Report> out;
  std::vector<std::string> part;
  bool open = false;
  for (const std::string& l : lines) {
    if (l.rfind("area ", 0) == 0) {
      if (open) out.push_back(Parse(part));
      part.clear();
      open = true;
    }
    if (open) part.push_back(l);
  }
  if (open) out.push_back(Parse(part));
  return out;
}

// Relative luminance of an sRGB colour (0..1), as contrast ratios are reckoned.
inline float Luminance(glm::vec3 c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

inline float ContrastRatio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

}  // namespace rp::testing
