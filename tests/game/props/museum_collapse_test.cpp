// The museum exhibits of the shipped levels as the player smashes them: walking into each zone
// throws the stone, and the exhibit must visibly come apart. At least half of its pieces come to
// rest off the plinth, and pieces reaching the floor raise their impact dust.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "characters/Guard.h"
#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/base/log.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/services.h"
#include "player/Player.h"
#include "props/GetObjects.h"
#include "props/MuseumItem.h"
#include "props/SlamEffect.h"
#include "support/test_world.h"

using engine::Vec3;

namespace {

// What became of one exhibit's pieces once they have settled.
struct Outcome {
    std::string exhibit;
    int pieces = 0;
    int offPlinth = 0;
    int dustMakers = 0;
    int dustRaised = 0;
};

std::string Describe(const std::vector<Outcome>& outcomes) {
    std::ostringstream os;
    for (const Outcome& o : outcomes)
        os << o.exhibit << ": " << o.offPlinth << " of " << o.pieces << " pieces off the plinth, dust from "
           << o.dustRaised << " of " << o.dustMakers << "\n";
    return os.str();
}

class MuseumCollapse : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        engine::StartPlatform({true, ""});
        RegisterGameTypes();
        engine::InstallEngineSystems(*w);
        engine::prefs::SetInt("LevelManager", GetParam());
        engine::prefs::SetInt("LevelCounter", GetParam() + 1);  // not the tutorial
    }

    // Smashes every exhibit of the level the way the player does, lets the pieces settle and
    // says where they came to rest.
    std::vector<Outcome> SmashAll() {
        EXPECT_TRUE(w->LoadSceneNow(0));
        w.Seconds(0.5);
        GameManager* gm = GameManager::Instance();
        Player* player = Player::Instance();
        if (!gm || !player) {
            ADD_FAILURE() << "no game manager or player";
            return {};
        }
        // The guards would catch the player before the last exhibit: they stay out of it.
        for (auto& g : gm->_Guards)
            if (g) g->gameObject().SetActive(false);
        gm->OnTapToStart();
        std::vector<MuseumItem*> exhibits = w->FindObjectsOfType<MuseumItem>();
        EXPECT_FALSE(exhibits.empty()) << "a museum level has exhibits";
        // Where each piece stood before the smash, in its exhibit's space.
        std::vector<std::vector<Vec3>> placed;
        for (MuseumItem* e : exhibits) {
            placed.emplace_back();
            for (auto& piece : e->gameObject().GetComponent<GetObjects>()->bricks())
                placed.back().push_back(piece ? e->transform().InverseTransformPoint(piece->position()) : Vec3{});
        }
        for (MuseumItem* e : exhibits) {
            engine::Transform* zone = e->transform().Find("Zone");
            if (!zone) {
                ADD_FAILURE() << e->gameObject().Path() << " has no zone";
                continue;
            }
            player->transform().SetPosition({zone->position().x, 0, zone->position().z});
            const int before = e->smokeEffect ? e->smokeEffect->playCount() : 0;
            for (int i = 0; i < 300 && e->smokeEffect && e->smokeEffect->playCount() == before; ++i) w.Frames(1);
            EXPECT_GT(e->smokeEffect->playCount(), before) << e->gameObject().Path() << ": the stone landed";
            player->transform().SetPosition({0, 0, 1});  // out of the zone, by the entrance
            w.Frames(3);
        }
        w.Seconds(8.0);  // everything has come to rest
        std::vector<Outcome> out;
        for (size_t k = 0; k < exhibits.size(); ++k) {
            MuseumItem* e = exhibits[k];
            Outcome o;
            o.exhibit = e->gameObject().Path();
            engine::Transform* plinth = e->transform().Find("Plinth");
            auto* box = plinth ? plinth->gameObject().GetComponent<engine::BoxCollider>() : nullptr;
            if (!box) {
                ADD_FAILURE() << o.exhibit << " has no plinth box";
                continue;
            }
            // The plinth's footprint and top, in the exhibit's own space.
            const Vec3 half = box->size * 0.5f;
            const float top = box->center.y + half.y;
            const auto& pieces = e->gameObject().GetComponent<GetObjects>()->bricks();
            for (size_t i = 0; i < pieces.size(); ++i) {
                const engine::Transform* piece = pieces[i].Get();
                if (!piece) continue;
                ++o.pieces;
                // Off the plinth: it came down, and rests beside the plinth or below its top.
                const Vec3 local = e->transform().InverseTransformPoint(piece->position());
                const bool over = std::fabs(local.x) < half.x && std::fabs(local.z) < half.z;
                const bool cameDown = local.y < placed[k][i].y - 0.3f;
                o.offPlinth += cameDown && (!over || local.y < top);
                if (const SlamEffect* slam = piece->gameObject().GetComponent<SlamEffect>()) {
                    ++o.dustMakers;
                    o.dustRaised += slam->isSlam;
                }
            }
            out.push_back(o);
        }
        return out;
    }

    havoc_test::TestWorld w;
};

TEST_P(MuseumCollapse, EveryExhibitFallsApartOntoTheFloor) {
    const std::vector<Outcome> outcomes = SmashAll();
    ASSERT_FALSE(outcomes.empty());
    SCOPED_TRACE(Describe(outcomes));
    for (const Outcome& o : outcomes) {
        ASSERT_GT(o.pieces, 0) << o.exhibit;
        EXPECT_GE(2 * o.offPlinth, o.pieces) << o.exhibit << ": at least half the pieces end off the plinth";
        ASSERT_GT(o.dustMakers, 0) << o.exhibit;
        EXPECT_GE(2 * o.dustRaised, o.dustMakers) << o.exhibit << ": pieces that reach the floor raise dust";
    }
    if (std::getenv("HAVOC_COLLAPSE_REPORT")) std::printf("%s", Describe(outcomes).c_str());
}

std::string LevelName(const ::testing::TestParamInfo<int>& info) { return "LevelRoot" + std::to_string(info.param); }

// The museum halls among the shipped level roots, as the game scene has them.
std::vector<int> ShippedMuseumRoots() {
    std::ifstream in(havoc_test::ContentDir() + "/scenes/game.json");
    nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    std::vector<int> roots;
    if (scene.is_discarded()) return roots;
    for (const auto& o : scene.value("objects", nlohmann::json::array())) {
        if (o.value("name", "") != "Levels") continue;
        int index = 0;
        for (const auto& level : o.value("children", nlohmann::json::array())) {
            for (const auto& c : level.value("components", nlohmann::json::array()))
                if (c.value("type", "") == "LevelManager" && c.contains("_LevelType") &&
                    (c["_LevelType"] == "Museum" || c["_LevelType"] == 2))
                    roots.push_back(index);
            ++index;
        }
    }
    return roots;
}

INSTANTIATE_TEST_SUITE_P(ShippedMuseums, MuseumCollapse, ::testing::ValuesIn(ShippedMuseumRoots()), LevelName);

}  // namespace
