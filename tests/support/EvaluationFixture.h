/*
 * Gives each test its own empty scratch folder under the system temp directory, removed again
 * after the test, plus helpers that build paths in it, write raw bytes to a file, and save a
 * cropped 24-bit copy of a sample photograph there. The helpers depend on SetUp having set the
 * folder first.
 */
#ifndef FILAMORPH_TESTS_SUPPORT_EVALUATIONFIXTURE_H
#define FILAMORPH_TESTS_SUPPORT_EVALUATIONFIXTURE_H
// A scratch folder per test and small pictures written into it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "image/Bitmap.h"
#include "image/BmpFile.h"
#include "support/TestPaths.h"

namespace filamorph::testing {

class EvaluationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id in the name keeps separate test processes from sharing a folder.
    folder = std::filesystem::temp_directory_path() /
             ("filamorph_eval_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // Clears leftovers from an earlier run with the same name before use.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string file(const std::string& name) const { return (folder / name).string(); }

  void writeBytes(const std::string& path, const std::string& bytes) const {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A 24-bit crop of the sample photograph, small enough for quick reconstructions.
  std::string sampleCrop(const std::string& name, int32_t left, int32_t top, int32_t width, int32_t height) const {
    Bitmap sample;
    EXPECT_TRUE(readBmpFile(testImage("a_coffee_130x128_24.bmp").string(), sample));
    Bitmap crop = Bitmap::make24(width, height);
    for (int32_t r = 0; r < height; ++r) {
      // Three bytes per pixel, so left 10 starts at byte 30; the window must fit inside the
      // sample.
      const uint8_t* from = sample.scanLine(top + r) + 3 * left;
      std::copy(from, from + 3 * width, crop.scanLine(r));
    }
    const std::string path = file(name);
    EXPECT_TRUE(writeBmpFile(path, crop));
    return path;
  }

  std::filesystem::path folder;
};

}  // namespace filamorph::testing

#endif  // FILAMORPH_TESTS_SUPPORT_EVALUATIONFIXTURE_H
