#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/ui/image.h"

namespace rp {
namespace {

// Code that indexes a canvas looks plain and rich-text labels up separately, in depth-first
// order with hidden pages included; one kind must never show up in the other's list.
TEST(UILabels, PlainAndRichTextAreToldApartInDepthFirstOrder) {
  Scene scene;
  Node* canvas = scene.CreateNode("Canvas");
  Node* page = scene.CreateNode("store page", canvas);
  page->AddComponent<Image>();
  page->SetActive(false);
  Node* a = scene.CreateNode("_gemcount", page);
  a->AddComponent<Text>();
  Node* b = scene.CreateNode("_gemcount_big", page);
  b->AddComponent<RichText>();
  b->AddComponent<Image>();
  Node* c = scene.CreateNode("_level#", canvas);
  c->AddComponent<Text>();

  auto plain = canvas->GetComponentsInChildren<Text>(true);
  auto rich = canvas->GetComponentsInChildren<RichText>(true);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0]->node(), a);
  EXPECT_EQ(plain[1]->node(), c);
  ASSERT_EQ(rich.size(), 1u);
  EXPECT_EQ(rich[0]->node(), b);
  EXPECT_EQ(canvas->GetComponentsInChildren<Image>(true).size(), 2u);
  EXPECT_TRUE(canvas->GetComponentsInChildren<Text>(false).size() == 1u) << "hidden ones only when asked";
}

}  // namespace
}  // namespace rp
