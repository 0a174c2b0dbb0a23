// Times a program's first page in its window as the X server sees it: by
// the server's damage events on the window, not by looking at it again and
// again. Starts PROGRAM, finds its window by the start of its title, and
// notes the moment each damage event on that window arrives; another
// thread reads the window's pixels after each one, and the page is shown
// with the damage that made them equal REFERENCE (raw pixels as XGetImage
// gives them): the last that the server made before that read. Without a REFERENCE file yet, the window's pixels
// once it has had no damage for a second become it, and the page's time is
// that of its last damage before. Then ends PROGRAM and prints, in
// milliseconds from its start: the page, the window created, mapped, its
// first damage; and the number of damage events up to the page.
//   first_page_damage REFERENCE TITLE-PREFIX PROGRAM [ARG...]
// With FIRST_PAGE_DAMAGE_EVENTS=1 in the environment each damage event is
// also written on standard error, with its rectangle, and each look at the
// pixels that did not find the page.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start, Clock::time_point moment) {
  return std::chrono::duration<double, std::milli>(moment - start).count();
}

// What the event thread has seen, shared with the thread that reads the
// pixels.
struct DamageSeen {
  Clock::time_point moment;
  unsigned long serial;  // this connection's last request that the server had taken before it
};
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  Window window = 0;
  std::optional<Clock::time_point> created, mapped;
  std::vector<DamageSeen> damages;
  bool stop = false;
};

// The window's title, from _NET_WM_NAME or else WM_NAME; empty if it has none.
std::string Title(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The event thread: every window made on the screen is asked for its
// title until one starts with the prefix; that one's damage is reported.
// The damage events are taken off the connection as they come, by a
// thread that does nothing else, so that their moments are not held up by
// the reads of the pixels.
void WatchEvents(Display* display, std::string prefix, Seen& seen) {
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "first_page_damage: the X server has no DAMAGE extension\n");
    std::exit(2);
  }
  const bool listEvents = std::getenv("FIRST_PAGE_DAMAGE_EVENTS") != nullptr;
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Window window = 0;
  Clock::time_point start = Clock::now();
  std::map<Window, Clock::time_point> createdAt;
  const auto take = [&](Window candidate) {
    if (window || !Title(display, candidate).starts_with(prefix)) return;
    window = candidate;
    XDamageCreate(display, window, XDamageReportRawRectangles);
    XFlush(display);
    std::lock_guard lock(seen.mutex);
    seen.window = window;
    seen.created = createdAt[window];
    seen.changed.notify_all();
  };
  for (;;) {
    {
      std::lock_guard lock(seen.mutex);
      if (seen.stop) return;
    }
    XEvent event;
    XNextEvent(display, &event);
    const Clock::time_point now = Clock::now();
    if (event.type == CreateNotify && !window) {
      const Window created = event.xcreatewindow.window;
      XSelectInput(display, created, PropertyChangeMask | StructureNotifyMask);
      createdAt[created] = now;
      take(created);  // the title may have been set before it was asked for
    } else if (event.type == PropertyNotify && !window &&
               (event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == netName)) {
      take(event.xproperty.window);
    } else if (event.type == MapNotify && window && event.xmap.window == window) {
      std::lock_guard lock(seen.mutex);
      seen.mapped = now;
    } else if (event.type == damageEvent + XDamageNotify) {
      const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
      if (damage->drawable != window) continue;
      {
        std::lock_guard lock(seen.mutex);
        seen.damages.push_back({now, damage->serial});
        if (seen.damages.size() == 1) start = now;
        seen.changed.notify_all();
      }
      if (listEvents) {
        std::fprintf(stderr, "damage %+.2f ms from the first: %dx%d at %d,%d\n", MillisecondsSince(start, now),
                     damage->area.width, damage->area.height, damage->area.x, damage->area.y);
      }
    }
  }
}

// The window's pixels as XGetImage gives them, or nothing if it cannot be
// read; serial is the number of the request that read them.
std::optional<std::string> Pixels(Display* display, Window window, unsigned long& serial) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
  XLockDisplay(display);
  serial = NextRequest(display);
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  XUnlockDisplay(display);
  if (!image) return {};
  std::string pixels(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return pixels;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: first_page_damage REFERENCE TITLE-PREFIX PROGRAM [ARG...]\n");
    return 2;
  }
  const std::string referenceName = argv[1];
  std::string reference;
  if (std::ifstream file{referenceName, std::ios::binary}) {
    reference.assign(std::istreambuf_iterator<char>(file), {});
  }
  const bool listEvents = std::getenv("FIRST_PAGE_DAMAGE_EVENTS") != nullptr;
  XInitThreads();
  // A window that goes while it is looked at is not a failure of this program.
  XSetErrorHandler(IgnoreXErrors);
  // One connection for both, so that the damage events and the looks at the
  // pixels are in one order, the server's, told by their serials.
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_page_damage: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  Seen seen;
  const Clock::time_point start = Clock::now();
  const pid_t program = fork();
  if (program == 0) {
    setsid();
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }
  std::thread watcher(WatchEvents, display, std::string(argv[2]), std::ref(seen));

  // Each damage is answered by a look at the pixels; the page is shown by
  // the latest damage that the server made before the look that found it.
  const Clock::time_point deadline = start + std::chrono::seconds(20);
  std::optional<Clock::time_point> shown;
  std::size_t damagesToPage = 0;
  std::size_t looked = 0;
  std::unique_lock lock(seen.mutex);
  while (!shown) {
    const bool settled = reference.empty() && !seen.damages.empty() && seen.damages.size() == looked;
    const auto wake = settled ? seen.damages.back().moment + std::chrono::seconds(1) : deadline;
    const bool woken = seen.changed.wait_until(lock, std::min(wake, deadline), [&] {
      return seen.damages.size() > looked;
    });
    if (!woken && Clock::now() >= deadline) break;
    if (!woken && !settled) continue;
    const Window window = seen.window;
    looked = seen.damages.size();
    lock.unlock();
    unsigned long serial = 0;
    const std::optional<std::string> pixels = Pixels(display, window, serial);
    lock.lock();
    if (!pixels) {
      if (listEvents) std::fprintf(stderr, "look after damage %zu: the window is not viewable\n", looked);
      continue;
    }
    if (reference.empty()) {
      if (woken) continue;  // not settled yet
      std::ofstream(referenceName, std::ios::binary) << *pixels;
      reference = *pixels;
    } else if (*pixels != reference) {
      if (listEvents) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < pixels->size() && i < reference.size(); ++i) differing += (*pixels)[i] != reference[i];
        std::fprintf(stderr, "look after damage %zu: %zu of %zu bytes differ from the reference\n", looked, differing,
                     reference.size());
      }
      continue;
    }
    for (const DamageSeen& damage : seen.damages) {
      if (damage.serial >= serial) break;
      shown = damage.moment;
      ++damagesToPage;
    }
  }
  const std::optional<Clock::time_point> created = seen.created, mapped = seen.mapped;
  const std::optional<Clock::time_point> firstDamage =
      seen.damages.empty() ? std::nullopt : std::optional(seen.damages.front().moment);
  seen.stop = true;
  lock.unlock();

  kill(program, SIGTERM);
  int status = 0;
  waitpid(program, &status, 0);
  // Wakes the event thread, whatever the program did.
  {
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = DefaultRootWindow(display);
    wake.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask, &wake);
    XFlush(display);
  }
  watcher.join();
  if (!shown) {
    std::fprintf(stderr, "first_page_damage: %s\n",
                 !seen.window ? "no window with that title" : "the window never showed the reference page");
    return 1;
  }
  const auto since = [&](const std::optional<Clock::time_point>& moment) {
    return moment ? MillisecondsSince(start, *moment) : -1.0;
  };
  std::printf("%.2f %.2f %.2f %.2f %zu\n", since(shown), since(created), since(mapped), since(firstDamage),
              damagesToPage);
  return 0;
}
