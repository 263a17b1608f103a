#include "tools/parweb/server/club_source.h"

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "kiosk/data/club_locks.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/unlisted_golfers.h"

namespace parweb {

namespace {

// How long a read waits for a kiosk's write to end, in steps of 20 ms.
constexpr int kLockAttempts = 250;
constexpr int kLockStepMs = 20;
// After a change, the folder is read once no further change came for this
// long (a save is one write and a flush; a purge a few renames).
constexpr int kSettleMs = 40;
constexpr int kRereadMs = 30000;
// Nor later than this after the first change, however busy the folder.
constexpr auto kLongestSettle = std::chrono::milliseconds(200);

bool sameName(const char* a, const char* b) { return ::strcasecmp(a, b) == 0; }

// The files whose change changes the view.
bool watched(const char* name) {
  return sameName(name, kiosk::kDataFileName) || sameName(name, kiosk::settingsFileName) ||
         sameName(name, kiosk::kUnlistedFileName) || sameName(name, kiosk::kClubHandicapFileName) ||
         sameName(name, kiosk::kHandicapFileName);
}

}  // namespace

ClubSource::ClubSource(std::string folder, std::function<void(const std::string&)> log)
    : files_(std::move(folder)), log_(std::move(log)) {}

ClubSource::~ClubSource() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    static_cast<void>(::write(stop_, &one, sizeof one));
    thread_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (stop_ >= 0) ::close(stop_);
}

std::shared_ptr<const ClubView> ClubSource::current() const {
  std::lock_guard lock(mutex_);
  return view_;
}

namespace {

// The club folder's files as one state.
struct ClubFiles {
  std::vector<char> records;
  std::string clubName, clubLine2;
  kiosk::UnlistedCards unlisted;
  std::string unlistedProblem;  // why the unlisted list cannot be read
  kiosk::ClubHandicap rules;
  kiosk::HandicapEntries entries;
};

platform::Status readRecords(platform::FileSystem& files, std::vector<char>& records) {
  if (!files.exists(kiosk::kDataFileName)) return {};
  kiosk::DataFile data(files);
  if (platform::Status opened = data.open(); !opened) return opened;
  records.resize(static_cast<std::size_t>(data.recordCount()) * kiosk::kRecordSize);
  if (data.recordCount() == 0) return {};
  return data.readRecords(1, data.recordCount(), records);
}

// Reads the files; the caller holds the shared records lock.
platform::Status readClubFiles(platform::FileSystem& files, const std::function<void(const std::string&)>& log,
                               ClubFiles& out) {
  if (platform::Status read = readRecords(files, out.records); !read) return read;
  if (files.exists(kiosk::settingsFileName)) {
    const kiosk::SettingsResult settings = kiosk::loadSettings(files);
    if (settings) {
      out.clubName = settings->clubName;
      out.clubLine2 = settings->clubLine2;
    } else {
      log("the club settings cannot be read: " + settings.why());
    }
  }
  // Today's rules, when the club has chosen them: the tees, and the
  // golfers' rounds that go with their records as read.
  platform::Result<kiosk::ClubHandicap> rules = kiosk::loadClubHandicap(files);
  if (!rules) return rules.status();
  out.rules = std::move(*rules);
  if (out.rules.world()) {
    platform::Result<kiosk::HandicapEntries> entries = kiosk::loadHandicapFile(files);
    if (!entries) return entries.status();
    out.entries = std::move(*entries);
  }
  const platform::Result<kiosk::UnlistedCards> cards = kiosk::loadUnlisted(files);
  if (cards) {
    out.unlisted = *cards;
  } else {
    out.unlistedProblem = cards.why();
  }
  return {};
}

void applyRulesOf(const ClubFiles& files, ClubView& view) {
  if (!files.rules.world()) return;
  std::unordered_map<std::int16_t, kiosk::world::Golfer> golfers;
  for (std::size_t at = 0; at + kiosk::kRecordSize <= files.records.size(); at += kiosk::kRecordSize) {
    const kiosk::GolferRecord record =
        kiosk::decodeRecord(std::span<const char, kiosk::kRecordSize>(files.records.data() + at, kiosk::kRecordSize));
    golfers.try_emplace(record.cardNumber, kiosk::golferOf(files.entries, record, files.rules));
  }
  std::vector<TeeView> tees;
  for (const kiosk::Tee& tee : files.rules.tees)
    tees.push_back(TeeView{tee.name, tee.par, tee.ratingTenths, tee.slope});
  applyWorldRules(view, std::move(tees), golfers);
}

}  // namespace

platform::Status ClubSource::load() {
  kiosk::ClubLocks locks(files_);
  // A folder where no kiosk has run yet has no lock file, and no writer.
  const bool lockable = files_.exists(kiosk::kLockFileName);
  ClubFiles read;
  if (lockable) {
    if (platform::Status opened = locks.open(); !opened) return opened;
    const platform::Result<kiosk::LockState> taken =
        locks.take(kiosk::ClubLock::records, platform::LockMode::shared, [](int tries) {
          std::this_thread::sleep_for(std::chrono::milliseconds(kLockStepMs));
          return tries < kLockAttempts;
        });
    if (!taken) return taken.status();
    if (*taken == kiosk::LockState::busy) return platform::Status::failure("the golfer file stayed busy");
    const kiosk::HeldLock held(locks, kiosk::ClubLock::records);
    if (platform::Status done = readClubFiles(files_, log_, read); !done) return done;
  } else if (platform::Status done = readClubFiles(files_, log_, read); !done) {
    return done;
  }
  std::shared_ptr<ClubView> view =
      std::make_shared<ClubView>(buildClubView(read.records, read.clubName, read.clubLine2, read.unlisted));
  applyRulesOf(read, *view);
  if (!read.unlistedProblem.empty()) {
    // Without the list of who asked to be left off, nobody is shown.
    log_("the board is empty until this is mended: " + read.unlistedProblem);
    view->board.clear();
    view->problem = read.unlistedProblem;
  }
  std::shared_ptr<const ClubView> old = std::move(view);
  {
    std::lock_guard lock(mutex_);
    view_.swap(old);
  }
  // The view replaced, and the records read, go back to the system.
  old.reset();
  read = {};
  ::malloc_trim(0);
  return {};
}

platform::Status ClubSource::watch() {
  inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (inotify_ < 0 || stop_ < 0) return platform::Status::failure(std::string("cannot watch: ") + std::strerror(errno));
  const std::uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
  if (::inotify_add_watch(inotify_, files_.folder().c_str(), events) < 0) {
    return platform::Status::failure("cannot watch " + files_.folder() + ": " + std::strerror(errno));
  }
  thread_ = std::thread([this] { run(); });
  return {};
}

bool ClubSource::changeSeen() {
  alignas(inotify_event) char buffer[8192];
  bool seen = false;
  for (;;) {
    const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n <= 0) return seen;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && watched(event->name))) seen = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void ClubSource::run() {
  bool changed = false;
  std::chrono::steady_clock::time_point firstChange;
  for (;;) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    const bool due = changed && std::chrono::steady_clock::now() - firstChange >= kLongestSettle;
    const int ready = due ? 0 : ::poll(fds, 2, changed ? kSettleMs : kRereadMs);
    if (ready < 0 && errno == EINTR) continue;
    if (fds[1].revents != 0) return;
    if (ready == 0) {
      // Quiet since the last change, or the half-minute reading.
      if (const platform::Status loaded = load(); !loaded) log_("cannot read the club folder: " + loaded.why());
      changed = false;
      continue;
    }
    const bool seen = changeSeen();
    if (seen && !changed) firstChange = std::chrono::steady_clock::now();
    changed = changed || seen;
  }
}

}  // namespace parweb
