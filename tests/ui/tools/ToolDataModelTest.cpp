// The tool data dialog's record copy, automatic name and read-back, without a window.
#include "ui/tools/ToolDataModel.h"

#include "core/Translate.h"

#include <gtest/gtest.h>
#include <string>

namespace talvex {
namespace {

// The texts the dialog opens with, none edited.
ToolDataEntries Shown(const ToolDataModel& model)
{
    // Rows, axes and choices are filled by index, so the loops depend on the model's numbering.
    // The text is the model's own wording of each value, and handing it straight back to ReadBack
    // stands for pressing OK without a change.
    ToolDataEntries e;
    e.name = model.Record().name;
    e.number.text = model.NumberText();
    e.place.text = model.PlaceText();
    for (int row = 0; row < ToolDataModel::kValueRows; ++row)
        e.values[row].text = model.ValueText(row);
    for (int axis = 0; axis < 3; ++axis)
        e.offsets[axis].text = model.OffsetText(axis);
    for (int field = 0; field < 6; ++field)
        e.smartWop[field].text = model.SmartWopText(field);
    for (int choice = 0; choice < ToolDataModel::kChoiceCount; ++choice)
        e.choices[choice] = model.ChoiceItem(static_cast<ToolDataModel::Choice>(choice));
    return e;
}

// Sets no name, so tests that start from it begin with an automatic one. Type 1 is what the
// generated name calls "end mill".
ToolRecord EndMill()
{
    ToolRecord tool;
    tool.number = 5;
    tool.type = 1;
    tool.dia1 = 6;
    tool.len1 = 30;
    return tool;
}

TEST(ToolDataModel, AutomaticNameOfAMillingTool)
{
    ToolDataModel model(EndMill(), 0);
    EXPECT_TRUE(model.AutomaticAtStart());
    EXPECT_EQ(model.AutoName(), "end mill D=6.0 L=30.0");
    // Row 0 is the first diameter, and the text typed there feeds the next AutoName at once.
    // Changing the type afterwards swaps only the word in front: the 8.0 stays.
    model.SetValueText(0, "8");
    EXPECT_EQ(model.AutoName(), "end mill D=8.0 L=30.0");
    model.SetType(2);
    EXPECT_EQ(model.AutoName(), "drill D=8.0 L=30.0");
    // Length 2, Default F, life, time and Max. RPM leave it.
    for (const int row : {3, 5, 7, 8, 9})
        model.SetValueText(row, "77");
    EXPECT_EQ(model.AutoName(), "drill D=8.0 L=30.0");

    // A stored name counts as automatic only while it equals the name built from the record's own
    // values. One that differs is the user's and must not be overwritten by later edits.
    ToolRecord named = EndMill();
    named.name = "end mill D=6.0 L=30.0";
    EXPECT_TRUE(ToolDataModel(named, 0).AutomaticAtStart());
    named.name = "my cutter";
    EXPECT_FALSE(ToolDataModel(named, 0).AutomaticAtStart());
}

// The second constructor argument picks the column set, and with it the meaning of a row: row 7 is
// Max. RPM in set 0 but the material in sets 1 and 2. With no material, the name falls back to the
// word for the type.
TEST(ToolDataModel, AutomaticNameOfACuttingMaterial)
{
    ToolRecord beam;
    beam.type = 15;
    beam.dia2 = 5;
    beam.defaultS = 45;
    ToolDataModel plasma(beam, 1);
    EXPECT_EQ(plasma.AutoName(), "beam / jet H=5.0 45.000000A");
    plasma.SetValueText(7, "steel 3mm");
    EXPECT_EQ(plasma.AutoName(), "steel 3mm H=5.0 45.000000A");
    // Row 1 is dia2, the H in the name, and row 4 is defaultS, the current. H is written with one
    // decimal and the current with six.
    plasma.SetValueText(1, "6");
    plasma.SetValueText(4, "60");
    EXPECT_EQ(plasma.AutoName(), "steel 3mm H=6.0 60.000000A");

    beam.dia2 = 20;
    beam.pressure = 3800;
    beam.defaultS = 350;
    ToolDataModel waterjet(beam, 2);
    EXPECT_EQ(waterjet.AutoName(), "beam / jet H=20.0 P=3800.0 S=350.0");
    waterjet.SetValueText(6, "4000");
    waterjet.SetValueText(3, "9"); // pierce delay: not in the name
    EXPECT_EQ(waterjet.AutoName(), "beam / jet H=20.0 P=4000.0 S=350.0");
    beam.material = "glass";
    EXPECT_EQ(ToolDataModel(beam, 2).AutoName(), "glass H=20.0 P=3800.0 S=350.0");
}

TEST(ToolDataModel, TheFormatsPassTheCatalog)
{
    // SetTranslator hands back the translator it replaces. It is kept and restored at the end,
    // because the replacement would otherwise stay in force for later tests. Only the format
    // string is changed here, so "end mill" stays English.
    Translator previous = SetTranslator([](const char* english) {
        return std::string(english) == "%s D=%s L=%s" ? std::string("%s Ø%s / %s") : std::string(english);
    });
    EXPECT_EQ(ToolDataModel(EndMill(), 0).AutoName(), "end mill Ø6.0 / 30.0");
    SetTranslator(std::move(previous));
}

TEST(ToolDataModel, ReadBackByColumnSet)
{
    // The record carries both a material and a Max. RPM, though row 7 can show only one of them.
    // Set 0 passes the unseen material through, while sets 1 and 2 return a maxRpm of 0 instead of
    // the stored 24000.
    ToolRecord tool = EndMill();
    tool.material = "kept";
    tool.maxRpm = 24000;
    tool.offset = {1.5, -2, 3};
    tool.SW_zw = 45;
    tool.colour = 7;
    tool.skip = true;
    tool.overrideF = true;
    {
        const ToolDataModel model(tool, 0);
        ToolDataEntries e = Shown(model);
        EXPECT_EQ(e.values[7].text, "24000.0");
        const ToolRecord out = model.ReadBack(e);
        EXPECT_EQ(out.material, "kept");
        EXPECT_EQ(out.maxRpm, 24000);
        EXPECT_EQ(out.offset.y, -2);
        EXPECT_EQ(out.SW_zw, 45);
        EXPECT_EQ(out.colour, 7);
        EXPECT_TRUE(out.skip);
        EXPECT_TRUE(out.overrideF);
        EXPECT_EQ(out.number, 5);
    }
    for (const int set : {1, 2}) {
        SCOPED_TRACE(set);
        const ToolDataModel model(tool, set);
        ToolDataEntries e = Shown(model);
        EXPECT_EQ(e.values[7].text, "kept");
        // The second member marks the field as edited.
        e.values[7] = {"aluminium", true};
        const ToolRecord out = model.ReadBack(e);
        EXPECT_EQ(out.maxRpm, 0);
        EXPECT_EQ(out.material, "aluminium");
    }
}

TEST(ToolDataModel, ReadBackOfOddValues)
{
    ToolRecord tool = EndMill();
    tool.type = 25;
    // Untouched fields differ here: dia1 comes back as the eight decimals its text shows,
    // 1.23456789, while dia2 keeps 12000 although its field would limit that to 9999.9.
    tool.dia1 = 1.23456789049;
    tool.dia2 = 12000; // beyond the field's range: kept while the field is not touched
    tool.altZaxis = 7;
    tool.altSpindle = 1;
    tool.toolOrient = -3;
    tool.colour = 75; // outside the palette: kept unless a colour is picked
    const ToolDataModel model(tool, 0);
    EXPECT_EQ(model.Record().type, 0);
    // Stored values with no matching list item give -1. Read back unchanged, -1 means nothing was
    // picked, so 7, 1 and -3 survive.
    EXPECT_EQ(model.ChoiceItem(ToolDataModel::kAltZaxis), -1);
    EXPECT_EQ(model.ChoiceItem(ToolDataModel::kAltSpindle), -1);
    EXPECT_EQ(model.ChoiceItem(ToolDataModel::kOrientation), -1);
    ToolDataEntries e = Shown(model);
    EXPECT_EQ(e.values[0].text, "1.23456789");
    ToolRecord out = model.ReadBack(e);
    EXPECT_EQ(out.type, 0);
    EXPECT_DOUBLE_EQ(out.dia1, 1.23456789);
    EXPECT_EQ(out.dia2, 12000);
    EXPECT_EQ(out.altZaxis, 7);
    EXPECT_EQ(out.altSpindle, 1);
    EXPECT_EQ(out.toolOrient, -3);
    EXPECT_EQ(out.colour, 75);

    // Edited fields are read within their ranges, a picked item replaces the stored value.
    e.values[1] = {"12000", true};
    e.values[4] = {"2000000", true};
    e.offsets[0] = {"-123456", true};
    e.place = {"12345", true};
    // In the order of the Choice values: Z axis, spindle, orientation.
    e.choices = {2, 0, 3};
    out = model.ReadBack(e);
    EXPECT_DOUBLE_EQ(out.dia2, 9999.9);
    EXPECT_EQ(out.defaultS, 1000000);
    EXPECT_DOUBLE_EQ(out.offset.x, -99999.9);
    EXPECT_EQ(out.place, 9999);
    EXPECT_EQ(out.altZaxis, 2);
    EXPECT_EQ(out.altSpindle, 0);
    EXPECT_EQ(out.toolOrient, 3);
    EXPECT_EQ(out.orientation.y, ToolOrientationVector(3).y);
    // Rules out that the comparison above passes merely because both sides are zero.
    EXPECT_NE(out.orientation.y, 0);
    // The limits belong to the column set as well: row 4 stops at 10000 in set 1, but at 1000000
    // in set 0 as read above.
    EXPECT_EQ(ToolDataModel(tool, 1).ValueRule(4).Maximum(), 10000);
}

TEST(ToolDataModel, AnEmptiedOrZeroNumberReadsBelowOne)
{
    const ToolDataModel model(EndMill(), 0);
    // Empty text, a plain zero and letters all end as 0, so the caller has one value to test for.
    // The tool list refuses such a number with a message.
    for (const char* text : {"", "0", "abc"}) {
        ToolDataEntries e = Shown(model);
        e.number = {text, true};
        EXPECT_EQ(model.ReadBack(e).number, 0) << text;
    }
    ToolDataEntries e = Shown(model);
    // Nine digits are too many: the value is cut to the largest eight-digit number, not to its
    // first eight digits.
    e.number = {"123456789", true};
    EXPECT_EQ(model.ReadBack(e).number, 99999999);
}

} // namespace
} // namespace talvex
