// The distances and odds of the rules by which coins push and relate to one
// another. Every engine (the fast one, and the plain reference the tests
// hold it against) reads them from here.
#pragma once

#include <cstdint>

// Overlaps: two coins of one state whose x differ by at most kOverlapReachX
// and whose y differ by less than kCoinGap are pushed kCoinGap apart, and the
// coins recorded behind the pushed one move with it by kChainPushBase less
// the y difference the pair had.
inline constexpr int32_t kOverlapReachX = 2;
inline constexpr int32_t kCoinGap = 7;
inline constexpr int32_t kChainPushBase = 13;
// Under the bonus rules a bonus coin is pushed (half as far) only on a draw
// of 0 modulo kBonusPushOdds.
inline constexpr int32_t kBonusPushOdds = 1000;

// Contacts: the pusher relates coins lying within kPusherContactReach of
// each other in x and in y; a coin dropping onto the field is related to the
// field coins within kDropReachX in x and kDropReachY in y.
inline constexpr int32_t kPusherContactReach = 6;
inline constexpr int32_t kDropReachX = 6;
inline constexpr int32_t kDropReachY = 12;
