// The shard arithmetic: which images each of N jobs measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "evaluation/Shard.h"

namespace filamorph::evaluation {
namespace {

// Only k/n in plain decimal digits with n above zero and k below n is accepted. A sign, leading
// space, hex prefix, missing or extra part, or a number too large for the type is refused.
TEST(Shard, ParsesOnlyKOfNWithKBelowN) {
  struct Case {
    const char* text;
    std::optional<std::pair<unsigned, unsigned>> shard;
  };
  const Case cases[] = {
      {"0/1", {{0, 1}}},       {"3/4", {{3, 4}}},      {"4/4", std::nullopt},   {"1/0", std::nullopt},
      {"-1/2", std::nullopt},  {"1", std::nullopt},    {"1/", std::nullopt},    {"/2", std::nullopt},
      {"1/2/3", std::nullopt}, {" 1/2", std::nullopt}, {"0x1/2", std::nullopt}, {"99999999999/2", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Shard> shard = parseShard(c.text);
    ASSERT_EQ(shard.has_value(), c.shard.has_value()) << c.text;
    if (shard) {
      EXPECT_EQ(std::make_pair(shard->index, shard->count), *c.shard) << c.text;
    }
  }
}

// Shards go by each name's rank in sorted order, not its place in the list. Positions come back in
// list order, so e at 0 comes before b at 1.
TEST(Shard, EveryImageFallsInExactlyOneShardWhateverTheListOrder) {
  const std::vector<std::string> images{"e.bmp", "b.bmp", "g.bmp", "a.bmp", "d.bmp", "c.bmp", "f.bmp"};
  // Sorted, b and e hold ranks 1 and 4; their places in the list are 1 and 0.
  EXPECT_EQ(shardPositions(images, {1, 3}), (std::vector<std::size_t>{0, 1}));
  const std::vector<std::string> reversed(images.rbegin(), images.rend());
  // The counts include 9, more than the seven images, so some shards are empty. Every name must
  // still land in exactly one shard.
  for (unsigned count : {1u, 2u, 3u, 7u, 9u}) {
    std::vector<std::string> covered;
    for (unsigned index = 0; index < count; ++index) {
      std::vector<std::string> part;
      for (std::size_t position : shardPositions(images, {index, count})) part.push_back(images[position]);
      std::vector<std::string> partOfReversed;
      for (std::size_t position : shardPositions(reversed, {index, count})) {
        partOfReversed.push_back(reversed[position]);
      }
      // The list and its reversal give different positions, so the names are sorted before the two
      // shards are compared.
      std::sort(part.begin(), part.end());
      std::sort(partOfReversed.begin(), partOfReversed.end());
      EXPECT_EQ(part, partOfReversed) << index << "/" << count;
      covered.insert(covered.end(), part.begin(), part.end());
    }
    std::sort(covered.begin(), covered.end());
    std::vector<std::string> sorted = images;
    std::sort(sorted.begin(), sorted.end());
    // The union of all shards, once sorted, must equal the sorted list, so no image is missing or
    // measured twice.
    EXPECT_EQ(covered, sorted) << count << " shards";
  }
}

}  // namespace
}  // namespace filamorph::evaluation
