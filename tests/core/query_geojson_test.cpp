// The query tool's GeoJSON: it parses as JSON, is a FeatureCollection of
// Points at [longitude, latitude], and says of each airport what
// --format json says, on the generated sample simulator.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "facility/geo.h"

namespace wexo {
namespace {

using nlohmann::json;

struct ToolRun {
  int status = -1;
  std::string out;
};

// The tool on the sample prefix, with its settings and cache in a scratch
// home; standard error is not looked at here.
class GeoJsonTool : public ::testing::Test {
 protected:
  ToolRun Search(const std::vector<std::string>& args) {
    std::string command = "WINEPREFIX='" + std::string(WEXO_SAMPLE_PREFIX) + "' HOME='" + m_home.path() +
                          "' XDG_CONFIG_HOME='" + m_home.path() + "' '" + WEXO_QUERY_TOOL + "' search";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>/dev/null";
    ToolRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  testing::TempDir m_home;
};

// "Hard runway of 6,000 ft with an ILS within 60 nm of KSEA".
const std::vector<std::string> kSeattle = {"--near", "KSEA",      "--radius", "60",   "--min-runway",
                                           "6000",   "--surface", "hard",     "--ils"};

std::vector<std::string> With(std::vector<std::string> args, const char* format) {
  args.push_back("--format");
  args.push_back(format);
  return args;
}

TEST_F(GeoJsonTool, SeattleQuestionAgreesWithJson) {
  const ToolRun geo = Search(With(kSeattle, "geojson"));
  const ToolRun plain = Search(With(kSeattle, "json"));
  ASSERT_EQ(geo.status, 0);
  ASSERT_EQ(plain.status, 0);
  const json collection = json::parse(geo.out);  // throws, failing the test, on anything not JSON
  const json rows = json::parse(plain.out);
  EXPECT_EQ(collection.at("type"), "FeatureCollection");
  const json& features = collection.at("features");
  ASSERT_EQ(features.size(), rows.size());
  ASSERT_GE(features.size(), 2u);

  // KSEA's reference point, as the raw airport list gives it.
  const GeoPoint ksea{47.447943, -122.310276};
  std::vector<std::string> idents;
  for (size_t i = 0; i < features.size(); ++i) {
    const json& f = features[i];
    EXPECT_EQ(f.at("type"), "Feature");
    EXPECT_EQ(f.at("geometry").at("type"), "Point");
    const json& xy = f.at("geometry").at("coordinates");
    ASSERT_EQ(xy.size(), 2u);
    const GeoPoint at{xy[1].get<double>(), xy[0].get<double>()};  // [longitude, latitude]
    // The properties are the json row, key for key and value for value.
    EXPECT_EQ(f.at("properties"), rows[i]) << i;
    // The distance it states is the one between its coordinates and KSEA's.
    EXPECT_NEAR(GreatCircleNm(ksea, at), rows[i].at("distance_nm").get<double>(), 0.06) << i;
    EXPECT_LE(rows[i].at("distance_nm").get<double>(), 60.0);
    idents.push_back(rows[i].at("id"));
    if (rows[i].at("id") == "KSEA") {
      EXPECT_NEAR(at.lonDeg, ksea.lonDeg, 1e-4);
      EXPECT_NEAR(at.latDeg, ksea.latDeg, 1e-4);
      EXPECT_EQ(rows[i].at("bearing"), 0);
    }
    if (rows[i].at("id") == "KBFI") {
      // Boeing Field: 47.527042 N, 122.299950 W, about 4.8 nm north of KSEA.
      EXPECT_NEAR(at.lonDeg, -122.299950, 1e-4);
      EXPECT_NEAR(at.latDeg, 47.527042, 1e-4);
    }
  }
  EXPECT_NE(std::find(idents.begin(), idents.end(), "KSEA"), idents.end());
  EXPECT_NE(std::find(idents.begin(), idents.end(), "KBFI"), idents.end());
}

TEST_F(GeoJsonTool, WithoutACentreAndWithoutRows) {
  const ToolRun geo = Search({"--id", "KSE", "--format", "geojson"});
  const ToolRun plain = Search({"--id", "KSE", "--format", "json"});
  ASSERT_EQ(geo.status, 0);
  const json features = json::parse(geo.out).at("features");
  const json rows = json::parse(plain.out);
  ASSERT_EQ(features.size(), rows.size());
  for (size_t i = 0; i < features.size(); ++i) {
    EXPECT_EQ(features[i].at("properties"), rows[i]);
    EXPECT_FALSE(features[i].at("properties").contains("distance_nm"));
    const json& xy = features[i].at("geometry").at("coordinates");
    EXPECT_GE(xy[0].get<double>(), -180.0);
    EXPECT_LE(xy[0].get<double>(), 180.0);
    EXPECT_GE(xy[1].get<double>(), -90.0);
    EXPECT_LE(xy[1].get<double>(), 90.0);
  }

  const ToolRun none = Search({"--name", "zzzzzzzz", "--format", "geojson"});
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.out, "{\"type\": \"FeatureCollection\", \"features\": []}\n");
  EXPECT_TRUE(json::parse(none.out).at("features").empty());
}

}  // namespace
}  // namespace wexo
