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

platform::Status ClubSource::load() {
  kiosk::ClubLocks locks(files_);
  // A folder where no kiosk has run yet has no lock file, and no writer.
  const bool lockable = files_.exists(kiosk::kLockFileName);
  if (lockable) {
    if (const platform::Status opened = locks.open(); !opened) return opened;
    const platform::Result<kiosk::LockState> taken =
        locks.take(kiosk::ClubLock::records, platform::LockMode::shared, [](int tries) {
          std::this_thread::sleep_for(std::chrono::milliseconds(kLockStepMs));
          return tries < kLockAttempts;
        });
    if (!taken) return taken.status();
    if (*taken == kiosk::LockState::busy) return platform::Status::failure("the golfer file stayed busy");
  }
  std::vector<char> records;
  std::string clubName, clubLine2, problem;
  kiosk::UnlistedCards unlisted;
  kiosk::ClubHandicap rules;
  kiosk::HandicapEntries entries;
  {
    // Released at the end of the block, before the view is built.
    std::unique_ptr<kiosk::HeldLock> held;
    if (lockable) held = std::make_unique<kiosk::HeldLock>(locks, kiosk::ClubLock::records);
    if (files_.exists(kiosk::kDataFileName)) {
      kiosk::DataFile data(files_);
      if (const platform::Status opened = data.open(); !opened) return opened;
      records.resize(static_cast<std::size_t>(data.recordCount()) * kiosk::kRecordSize);
      if (data.recordCount() > 0) {
        if (const platform::Status read = data.readRecords(1, data.recordCount(), records); !read) return read;
      }
    }
    if (files_.exists(kiosk::settingsFileName)) {
      const kiosk::SettingsResult settings = kiosk::loadSettings(files_);
      if (settings) {
        clubName = settings->clubName;
        clubLine2 = settings->clubLine2;
      } else {
        log_("the club settings cannot be read: " + settings.why());
      }
    }
    // Today's rules, when the club has chosen them: the tees, and the
    // golfers' rounds that go with their records as read.
    const platform::Result<kiosk::ClubHandicap> club = kiosk::loadClubHandicap(files_);
    if (!club) return platform::Status::failure(club.why());
    rules = *club;
    if (rules.world()) {
      platform::Result<kiosk::HandicapEntries> stored = kiosk::loadHandicapFile(files_);
      if (!stored) return platform::Status::failure(stored.why());
      entries = std::move(*stored);
    }
    const platform::Result<kiosk::UnlistedCards> cards = kiosk::loadUnlisted(files_);
    if (cards) {
      unlisted = *cards;
    } else {
      problem = cards.why();
    }
  }
  auto view = std::make_shared<ClubView>(buildClubView(records, clubName, clubLine2, unlisted));
  if (rules.world()) {
    std::unordered_map<std::int16_t, kiosk::world::Golfer> golfers;
    for (std::size_t at = 0; at + kiosk::kRecordSize <= records.size(); at += kiosk::kRecordSize) {
      const kiosk::GolferRecord record =
          kiosk::decodeRecord(std::span<const char, kiosk::kRecordSize>(records.data() + at, kiosk::kRecordSize));
      golfers.try_emplace(record.cardNumber, kiosk::golferOf(entries, record, rules));
    }
    std::vector<TeeView> tees;
    for (const kiosk::Tee& tee : rules.tees) tees.push_back(TeeView{tee.name, tee.par, tee.ratingTenths, tee.slope});
    applyWorldRules(*view, std::move(tees), golfers);
  }
  if (!problem.empty()) {
    // Without the list of who asked to be left off, nobody is shown.
    log_("the board is empty until this is mended: " + problem);
    view->board.clear();
    view->problem = problem;
  }
  std::shared_ptr<const ClubView> old = std::move(view);
  {
    std::lock_guard lock(mutex_);
    view_.swap(old);
  }
  // The view replaced, and the records read, go back to the system.
  old.reset();
  records = {};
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

void ClubSource::run() {
  alignas(inotify_event) char buffer[8192];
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
    bool seen = false;
    for (;;) {
      const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && watched(event->name))) seen = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (seen && !changed) firstChange = std::chrono::steady_clock::now();
    changed = changed || seen;
  }
}

}  // namespace parweb
