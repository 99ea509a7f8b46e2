/*
 * Builds a small UI from type and field names alone, as content would, and checks that the result
 * is laid out and coloured like one made in C++. The types are registered first, since every later
 * lookup goes through the global TypeRegistry. Each component is then created from its TypeInfo
 * and filled from JSON through the field readers, and the UI system's visible list shows whether
 * the values arrived.
 */
#include "UiFixture.hpp"

#include "platform/ui/InputField.hpp"
#include "platform/ui/RegisterUiTypes.hpp"

using namespace engine;

namespace {

// Reads designer fields into a component the way content does; fails the test on a bad field.
void ReadFields(Component& c, const nlohmann::json& fields) {
    // Taken from the component itself, so the fields looked up are those of its actual type and
    // not of the Component base.
    const TypeInfo& type = c.GetType();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        // ASSERT_NE returns from the function it stands in, so this helper has to return void. An
        // unknown name ends the reading of the remaining fields, but the calling test goes on.
        ASSERT_NE(f, nullptr) << type.name << " has no field " << it.key();
        // A fresh context for each field, so an error text can only belong to the field being
        // reported.
        FieldReadContext ctx;
        EXPECT_TRUE(f->read(c, it.value(), ctx)) << type.name << "." << it.key() << ": " << ctx.error;
    }
}

} // namespace

TEST_F(UiFixture, ContentBuildsUiByTypeAndFieldNames) {
    RegisterUiTypes();
    for (const char* name : {"Canvas", "RectTransform", "Image", "Text", "Button", "Toggle", "InputField"}) {
        const TypeInfo* t = TypeRegistry::Global().Find(name);
        // Stops the test here on a missing name, because the lookups of these types further down
        // are dereferenced without a check.
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->create) << name << " can be created by content";
    }
    // An abstract base is registered too, but its create function is empty, so content cannot make
    // one.
    EXPECT_FALSE(TypeRegistry::Global().Find("Graphic")->create) << "only concrete graphics";

    GameObject& canvas = world.CreateObject("Canvas");
    ReadFields(*canvas.AddComponent(*TypeRegistry::Global().Find("Canvas")),
               {{"sortingOrder", 3}, {"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {540, 960}}});
    ReadFields(*canvas.AddComponent(*TypeRegistry::Global().Find("RectTransform")), nlohmann::json::object());
    GameObject& bar = world.CreateObject("LoadingBar", &canvas.transform());
    // The anchors span the parent's bottom edge, so sizeDelta is added to the parent's width: 540
    // - 40 = 500 wide and 0 + 30 = 30 high. The pivot sits at the middle, x = 270, so the left
    // edge is 270 - 250 = 20, and the bottom is at 100.
    ReadFields(*bar.AddComponent(*TypeRegistry::Global().Find("RectTransform")), {{"anchorMin", {0, 0}},
                                                                                  {"anchorMax", {1, 0}},
                                                                                  {"pivot", {0.5, 0}},
                                                                                  {"sizeDelta", {-40, 30}},
                                                                                  {"anchoredPosition", {0, 100}}});
    ReadFields(*bar.AddComponent(*TypeRegistry::Global().Find("Image")), {{"sprite", "bar"},
                                                                          {"type", "Filled"},
                                                                          {"fillMethod", "Horizontal"},
                                                                          {"fillOrigin", 0},
                                                                          {"fillAmount", 0.25},
                                                                          {"color", "#ff0000"},
                                                                          {"raycastTarget", false},
                                                                          {"preserveAspect", false}});
    // A button that is not interactable would tint its image with the disabled colour; the
    // transition "None" keeps the image's own red, which the colour check below relies on.
    ReadFields(*bar.AddComponent(*TypeRegistry::Global().Find("Button")), {{"interactable", false},
                                                                           {"transition", "None"},
                                                                           {"pressedColor", {0.5, 0.5, 0.5}},
                                                                           {"onClick", nlohmann::json::array()}});

    auto visible = ui.CollectVisible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].rect, Rect(20, 100, 500, 30));
    EXPECT_EQ(visible[0].image->fillAmount(), 0.25f);
    EXPECT_EQ(visible[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(canvas.GetComponent<Canvas>()->sortingOrder, 3);

    const TypeInfo* field = TypeRegistry::Global().Find("InputField");
    for (const char* f :
         {"text", "textComponent", "placeholder", "characterLimit", "contentType", "onEndEdit", "onValueChanged", "interactable"})
        EXPECT_NE(field->FindField(f), nullptr) << f;
    EXPECT_NE(TypeRegistry::Global().Find("Image")->FindMethod("SetNativeSize"), nullptr);
    EXPECT_NE(TypeRegistry::Global().Find("Button")->FindMethod("SetInteractable"), nullptr);
}
