// The medal store's rules, the same cases against both backends: players and
// tokens, seats, commits and loads, the medals that never change in number
// while they move, two servers seating one player at once, and a server
// killed at random moments in the middle of its commits.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "store/medal_store.h"
#include "store/token.h"
#include "tests/store/backends.h"

namespace {

template <typename Backend>
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.setUp();
    if (HasFatalFailure()) return;
    store = openStore();
  }
  void TearDown() override {
    store.reset();
    backend.tearDown();
  }

  std::unique_ptr<MedalStore> openStore() {
    StoreStatus status;
    auto opened = backend.open(status);
    EXPECT_TRUE(opened) << status.message;
    return opened;
  }

  NewPlayer newPlayer() {
    NewPlayer player;
    StoreStatus status = store->createPlayer(player);
    EXPECT_TRUE(status.ok()) << status.message;
    return player;
  }

  PlayerRecord find(const NewPlayer& player) {
    PlayerRecord record;
    StoreStatus status = store->findPlayer(player.token, record);
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(record.id, player.id);
    return record;
  }

  int64_t seat(const NewPlayer& player, std::string_view cabinet, int32_t station) {
    int64_t medals = -1;
    StoreStatus status = store->takeSeat(player.id, cabinet, station, medals);
    EXPECT_TRUE(status.ok()) << status.message;
    return medals;
  }

  void commit(std::string_view cabinet, const CabinetCommit& commit) {
    StoreStatus status = store->commit(cabinet, commit);
    EXPECT_TRUE(status.ok()) << status.message;
  }

  CabinetState load(std::string_view cabinet) {
    CabinetState state;
    StoreStatus status = store->load(cabinet, state);
    EXPECT_TRUE(status.ok()) << status.message;
    return state;
  }

  Backend backend;
  std::unique_ptr<MedalStore> store;
};

using Backends = ::testing::Types<SqliteBackend, PostgresBackend>;
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return T::kIsSqlite ? "Sqlite" : "Postgres";
  }
};
TYPED_TEST_SUITE(StoreTest, Backends, BackendNames);

std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

TYPED_TEST(StoreTest, NewPlayersStartWithTenMedalsAndTheirOwnTokens) {
  ASSERT_TRUE(this->store);
  NewPlayer first = this->newPlayer();
  NewPlayer second = this->newPlayer();
  EXPECT_NE(first.id, second.id);
  EXPECT_NE(first.token, second.token);
  for (const NewPlayer& player : {first, second}) {
    EXPECT_TRUE(wellFormedToken(player.token)) << player.token;
    PlayerRecord record = this->find(player);
    EXPECT_EQ(record.medals, kNewPlayerMedals);
    EXPECT_FALSE(record.seat);
  }
  // A store opened again knows them by their tokens.
  this->store = this->openStore();
  ASSERT_TRUE(this->store);
  EXPECT_EQ(this->find(second).medals, kNewPlayerMedals);
}

TYPED_TEST(StoreTest, TokensNotGivenOutFindNobody) {
  ASSERT_TRUE(this->store);
  NewPlayer player = this->newPlayer();
  std::string changed = player.token;
  changed[10] = changed[10] == '0' ? '1' : '0';
  std::string upper = player.token;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  std::string fresh, error;
  ASSERT_TRUE(makeToken(fresh, error)) << error;
  const std::string cases[] = {
      "",
      "abc",
      changed,
      upper,
      player.token + "0",
      player.token.substr(0, kTokenChars - 1),
      std::string(kTokenChars, 'z'),
      std::string(player.token).replace(5, 1, 1, '\0'),
      "' OR 1=1 --" + std::string(kTokenChars - 11, 'a'),
      fresh,
  };
  for (const std::string& token : cases) {
    PlayerRecord record;
    StoreStatus status = this->store->findPlayer(token, record);
    EXPECT_EQ(status.outcome, StoreOutcome::NotFound) << "token " << token;
  }
  EXPECT_EQ(this->find(player).medals, kNewPlayerMedals);
}

TYPED_TEST(StoreTest, SeatCommitLoadAndLeaveRoundTrip) {
  ASSERT_TRUE(this->store);
  NewPlayer ann = this->newPlayer();
  NewPlayer ben = this->newPlayer();
  EXPECT_EQ(this->seat(ann, "cab-1", 0), kNewPlayerMedals);
  EXPECT_EQ(this->seat(ben, "cab-1", 3), kNewPlayerMedals);
  PlayerRecord seated = this->find(ann);
  ASSERT_TRUE(seated.seat);
  EXPECT_EQ(seated.seat->cabinet, "cab-1");
  EXPECT_EQ(seated.seat->station, 0);
  EXPECT_FALSE(seated.seat->committed);
  EXPECT_EQ(seated.medals, kNewPlayerMedals);

  this->commit("cab-1", {bytesOf({1, 2, 3}), {{0, ann.id, 7}, {3, ben.id, 13}}, {}});
  CabinetState state = this->load("cab-1");
  EXPECT_EQ(state.sequence, 1);
  EXPECT_EQ(state.snapshot, bytesOf({1, 2, 3}));
  EXPECT_EQ(state.stations, (std::vector<StationMedals>{{0, ann.id, 7}, {3, ben.id, 13}}));
  EXPECT_EQ(this->find(ann).medals, 7);
  EXPECT_TRUE(this->find(ann).seat->committed);

  // Ann leaves with 9 medals; Ben plays on.
  std::vector<uint8_t> big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 251);
  this->commit("cab-1", {big, {{3, ben.id, 11}}, {{0, ann.id, 9}}});
  this->store = this->openStore();
  ASSERT_TRUE(this->store);
  state = this->load("cab-1");
  EXPECT_EQ(state.sequence, 2);
  EXPECT_EQ(state.snapshot, big);
  EXPECT_EQ(state.stations, (std::vector<StationMedals>{{3, ben.id, 11}}));
  PlayerRecord left = this->find(ann);
  EXPECT_EQ(left.medals, 9);
  EXPECT_FALSE(left.seat);
  EXPECT_EQ(this->find(ben).medals, 11);

  // An empty snapshot is a snapshot; another cabinet is another record.
  this->commit("cab-1", {{}, {}, {{3, ben.id, 0}}});
  state = this->load("cab-1");
  EXPECT_EQ(state.sequence, 3);
  EXPECT_TRUE(state.snapshot.empty());
  EXPECT_TRUE(state.stations.empty());
  EXPECT_EQ(this->find(ben).medals, 0);
  CabinetState none;
  EXPECT_EQ(this->store->load("cab-2", none).outcome, StoreOutcome::NotFound);

  // Ann sits down again with what she left with.
  EXPECT_EQ(this->seat(ann, "cab-2", 1), 9);
}

TYPED_TEST(StoreTest, ASeatedPlayerAndATakenStationAreRefused) {
  ASSERT_TRUE(this->store);
  NewPlayer ann = this->newPlayer();
  NewPlayer ben = this->newPlayer();
  this->seat(ann, "cab-1", 0);
  struct Case {
    PlayerId player;
    std::string cabinet;
    int32_t station;
    StoreOutcome outcome;
  };
  const Case cases[] = {
      {ann.id, "cab-1", 0, StoreOutcome::Refused},  // the same seat again
      {ann.id, "cab-1", 1, StoreOutcome::Refused},  // another station
      {ann.id, "cab-2", 0, StoreOutcome::Refused},  // another cabinet
      {ben.id, "cab-1", 0, StoreOutcome::Refused},  // Ann's station
      {ben.id + ann.id + 100, "cab-1", 5, StoreOutcome::NotFound},
      {ben.id, "", 0, StoreOutcome::Refused},
      {ben.id, std::string(kMaxCabinetCode + 1, 'c'), 0, StoreOutcome::Refused},
  };
  for (const Case& c : cases) {
    int64_t medals = -1;
    StoreStatus status = this->store->takeSeat(c.player, c.cabinet, c.station, medals);
    EXPECT_EQ(status.outcome, c.outcome) << c.player << " at " << c.cabinet << "/" << c.station;
    EXPECT_EQ(medals, -1);
  }
  // After a commit too.
  this->commit("cab-1", {bytesOf({9}), {{0, ann.id, 10}}, {}});
  int64_t medals = -1;
  EXPECT_EQ(this->store->takeSeat(ann.id, "cab-3", 2, medals).outcome, StoreOutcome::Refused);
  EXPECT_EQ(this->find(ann).medals, 10);
  EXPECT_EQ(this->find(ben).medals, 10);
  EXPECT_FALSE(this->find(ben).seat);
}

TYPED_TEST(StoreTest, ABadCommitChangesNothing) {
  ASSERT_TRUE(this->store);
  NewPlayer ann = this->newPlayer();
  NewPlayer ben = this->newPlayer();
  NewPlayer cid = this->newPlayer();
  this->seat(ann, "cab-1", 0);
  this->seat(ben, "cab-1", 1);
  this->seat(cid, "cab-2", 0);
  this->commit("cab-1", {bytesOf({1}), {{0, ann.id, 10}, {1, ben.id, 10}}, {}});
  struct Case {
    const char* what;
    CabinetCommit commit;
  };
  const Case cases[] = {
      {"a seated station left out", {bytesOf({2}), {{0, ann.id, 10}}, {}}},
      {"nobody named", {bytesOf({2}), {}, {}}},
      {"the wrong player", {bytesOf({2}), {{0, ben.id, 10}, {1, ann.id, 10}}, {}}},
      {"a station nobody sits at",
       {bytesOf({2}), {{0, ann.id, 10}, {1, ben.id, 10}, {2, cid.id, 3}}, {}}},
      {"another cabinet's player",
       {bytesOf({2}), {{0, ann.id, 10}, {1, ben.id, 10}}, {{0, cid.id, 10}}}},
      {"negative medals", {bytesOf({2}), {{0, ann.id, -1}, {1, ben.id, 21}}, {}}},
      {"a station named twice",
       {bytesOf({2}), {{0, ann.id, 10}, {1, ben.id, 10}}, {{1, ben.id, 0}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(this->store->commit("cab-1", c.commit).outcome, StoreOutcome::Refused) << c.what;
  }
  EXPECT_EQ(this->store->commit("", {bytesOf({2}), {}, {}}).outcome, StoreOutcome::Refused);
  CabinetState state = this->load("cab-1");
  EXPECT_EQ(state.sequence, 1);
  EXPECT_EQ(state.snapshot, bytesOf({1}));
  EXPECT_EQ(state.stations, (std::vector<StationMedals>{{0, ann.id, 10}, {1, ben.id, 10}}));
  EXPECT_EQ(this->find(cid).medals, 10);
}

TYPED_TEST(StoreTest, ALoadGivesPendingSeatsBack) {
  ASSERT_TRUE(this->store);
  NewPlayer ann = this->newPlayer();
  NewPlayer ben = this->newPlayer();
  NewPlayer cid = this->newPlayer();
  this->seat(ann, "cab-1", 0);
  this->commit("cab-1", {bytesOf({1}), {{0, ann.id, 4}}, {}});
  // Ben sits down after the last commit, Cid at a cabinet that never
  // committed; then the server stops.
  this->seat(ben, "cab-1", 1);
  this->seat(cid, "cab-2", 0);
  this->store = this->openStore();
  ASSERT_TRUE(this->store);
  CabinetState state = this->load("cab-1");
  EXPECT_EQ(state.stations, (std::vector<StationMedals>{{0, ann.id, 4}}));
  PlayerRecord ben_ = this->find(ben);
  EXPECT_EQ(ben_.medals, 10);
  EXPECT_FALSE(ben_.seat);
  CabinetState none;
  EXPECT_EQ(this->store->load("cab-2", none).outcome, StoreOutcome::NotFound);
  EXPECT_FALSE(this->find(cid).seat);
  EXPECT_EQ(this->seat(cid, "cab-1", 1), 10);
}

// Players sit down, move medals among their stations, commit and leave in a
// fixed random order; the medals in all add up to the same number throughout.
TYPED_TEST(StoreTest, MedalsAddUpAcrossSeatsCommitsAndLeaves) {
  ASSERT_TRUE(this->store);
  constexpr int kPlayers = 6;
  std::vector<NewPlayer> players;
  for (int i = 0; i < kPlayers; ++i) players.push_back(this->newPlayer());
  const int64_t total = kPlayers * kNewPlayerMedals;
  const std::string cabinets[] = {"cab-a", "cab-b"};
  // What the test believes: each player's station (cabinet, station) or none,
  // and the live medals of every seat.
  std::map<PlayerId, std::pair<int, int32_t>> seats;
  std::map<PlayerId, int64_t> live;
  std::map<PlayerId, bool> leaving;
  std::mt19937 random(20261231);
  auto sum = [&] {
    int64_t medals = 0;
    for (const NewPlayer& player : players) medals += this->find(player).medals;
    return medals;
  };
  for (int step = 0; step < 120 && !this->HasFailure(); ++step) {
    const NewPlayer& player = players[random() % kPlayers];
    int action = static_cast<int>(random() % 3);
    if (action == 0 && !seats.count(player.id)) {
      int cabinet = static_cast<int>(random() % 2);
      int32_t station = static_cast<int32_t>(random() % 4);
      int64_t medals = -1;
      StoreStatus status = this->store->takeSeat(player.id, cabinets[cabinet], station, medals);
      if (status.ok()) {
        seats[player.id] = {cabinet, station};
        live[player.id] = medals;
      } else {
        EXPECT_EQ(status.outcome, StoreOutcome::Refused) << status.message;
      }
    } else if (action == 1 && seats.count(player.id)) {
      leaving[player.id] = true;
    } else {
      // Medals pass between two seats of one cabinet (a payout to one that
      // another's coin pushed), then the cabinet commits.
      int cabinet = static_cast<int>(random() % 2);
      std::vector<PlayerId> here;
      for (auto& [id, place] : seats) {
        if (place.first == cabinet) here.push_back(id);
      }
      if (here.size() >= 2) {
        PlayerId from = here[random() % here.size()], to = here[random() % here.size()];
        int64_t amount = std::min<int64_t>(live[from], static_cast<int64_t>(random() % 5));
        live[from] -= amount;
        live[to] += amount;
      }
      CabinetCommit commit;
      commit.snapshot = bytesOf({step & 255, cabinet});
      for (PlayerId id : here) {
        StationMedals station{seats[id].second, id, live[id]};
        (leaving[id] ? commit.left : commit.seated).push_back(station);
      }
      this->commit(cabinets[cabinet], commit);
      for (const StationMedals& station : commit.left) {
        seats.erase(station.player);
        leaving.erase(station.player);
      }
    }
    EXPECT_EQ(sum(), total) << "after step " << step;
  }
  // Started again, each cabinet loads its last commit; the pending seats go
  // back; the sum still holds.
  this->store = this->openStore();
  ASSERT_TRUE(this->store);
  for (const std::string& cabinet : cabinets) {
    CabinetState state;
    StoreStatus status = this->store->load(cabinet, state);
    EXPECT_TRUE(status.ok() || status.outcome == StoreOutcome::NotFound) << status.message;
  }
  EXPECT_EQ(sum(), total);
}

// Two servers on one store (two connections) seat the same players at the
// same moment, each at a cabinet of its own: every player gets exactly one
// seat and keeps their medals.
TYPED_TEST(StoreTest, TwoServersNeverSeatOnePlayerTwice) {
  ASSERT_TRUE(this->store);
  constexpr int kPlayers = 24;
  std::vector<NewPlayer> players;
  for (int i = 0; i < kPlayers; ++i) players.push_back(this->newPlayer());
  std::unique_ptr<MedalStore> servers[2] = {this->openStore(), this->openStore()};
  ASSERT_TRUE(servers[0] && servers[1]);
  std::atomic<int> ready{0};
  int wins[2][kPlayers] = {};
  std::string failures[2];
  auto run = [&](int server) {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < kPlayers; ++i) {
      int64_t medals = -1;
      StoreStatus status =
          servers[server]->takeSeat(players[i].id, server ? "cab-y" : "cab-x", i, medals);
      if (status.ok()) {
        wins[server][i] = medals == kNewPlayerMedals ? 1 : 100;
      } else if (status.outcome != StoreOutcome::Refused) {
        failures[server] += status.message + "; ";
      }
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
  for (int i = 0; i < kPlayers; ++i) {
    EXPECT_EQ(wins[0][i] + wins[1][i], 1) << "player " << i;
    PlayerRecord record = this->find(players[i]);
    ASSERT_TRUE(record.seat);
    EXPECT_EQ(record.seat->cabinet, wins[1][i] ? "cab-y" : "cab-x");
    EXPECT_EQ(record.medals, kNewPlayerMedals);
  }
}

// The commit with sequence number `n` of the crash test: its snapshot (its
// size and bytes follow from n, up to 40 KB) and four players' medals, which
// move among them while their sum stays 40.
std::vector<uint8_t> crashSnapshot(int64_t n) {
  std::mt19937 random(static_cast<uint32_t>(n));
  std::vector<uint8_t> bytes(8 + random() % 40000);
  for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(n >> (8 * i));
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(random());
  return bytes;
}
std::vector<StationMedals> crashStations(int64_t n, const std::vector<PlayerId>& players) {
  std::vector<StationMedals> stations;
  int64_t rest = 4 * kNewPlayerMedals;
  for (size_t i = 0; i < players.size(); ++i) {
    int64_t medals =
        i + 1 == players.size() ? rest : (n * 7 + static_cast<int64_t>(i) * 3) % (rest + 1);
    rest -= medals;
    stations.push_back({static_cast<int32_t>(i), players[i], medals});
  }
  return stations;
}

// A server that commits one cabinet in a loop, killed with SIGKILL at random
// moments 20 times (fixed seed): opened again each time, the cabinet is
// exactly one commit, no older than the last one the server saw succeed, and
// the players' medals are that commit's.
TYPED_TEST(StoreTest, AServerKilledMidCommitLeavesExactlyOneCommit) {
  ASSERT_TRUE(this->store);
  std::vector<NewPlayer> players;
  std::vector<PlayerId> ids;
  for (int i = 0; i < 4; ++i) {
    players.push_back(this->newPlayer());
    ids.push_back(players.back().id);
    this->seat(players.back(), "cab-k", i);
  }
  this->commit("cab-k", {crashSnapshot(1), crashStations(1, ids), {}});
  this->store.reset();

  std::mt19937 random(7);
  int64_t lastSeen = 1;
  for (int round = 0; round < 20 && !this->HasFailure(); ++round) {
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(acks[0]);
      alarm(30);  // a bound in case the parent is gone
      StoreStatus status;
      auto server = this->backend.open(status);
      CabinetState state;
      if (!server || !server->load("cab-k", state).ok()) _exit(3);
      for (int64_t n = state.sequence + 1; n < state.sequence + 100000; ++n) {
        if (!server->commit("cab-k", {crashSnapshot(n), crashStations(n, ids), {}}).ok()) _exit(4);
        if (write(acks[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
      }
      _exit(0);
    }
    close(acks[1]);
    // Wait for the first commit of this run, then a random moment more.
    pollfd readable{acks[0], POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 20000), 1) << "the committing child made no commit";
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(child, SIGKILL);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    EXPECT_TRUE(WIFSIGNALED(wstatus)) << "the child ended by itself: " << WEXITSTATUS(wstatus);
    int64_t acked = 0;
    while (read(acks[0], &acked, sizeof acked) == static_cast<ssize_t>(sizeof acked)) {
      lastSeen = std::max(lastSeen, acked);
    }
    close(acks[0]);

    this->store = this->openStore();
    ASSERT_TRUE(this->store);
    CabinetState state = this->load("cab-k");
    // The commit in flight when the kill came may have landed, or not.
    EXPECT_GE(state.sequence, lastSeen);
    EXPECT_LE(state.sequence, lastSeen + 1);
    EXPECT_EQ(state.snapshot, crashSnapshot(state.sequence)) << "commit " << state.sequence;
    EXPECT_EQ(state.stations, crashStations(state.sequence, ids));
    for (size_t i = 0; i < players.size(); ++i) {
      EXPECT_EQ(this->find(players[i]).medals, crashStations(state.sequence, ids)[i].medals);
    }
    lastSeen = state.sequence;
    this->store.reset();
  }
}

}  // namespace
