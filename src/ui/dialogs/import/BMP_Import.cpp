/*
 * Lets the user prepare a bitmap and its laser settings, then converts the result through
 * RasterEngraver. The image lives in history_, where each operation pushes a new version through
 * Apply. The numbers live in model_: a control's handler passes its value to the model, and
 * ShowForm writes the model's form back to the controls. Picking a colour and cropping take two
 * steps, first arming a mode in the preview and then finishing in OnModeEnded. OnStart only checks
 * the job and closes the dialog; ConvertImage is a separate call that does the conversion.
 */
#include "ui/dialogs/import/BMP_Import.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "importers/bitmap/RasterEngraver.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "motionrules/CornerVelocity.h"
#include "ui/dialogs/import/BitmapWindows.h"
#include "ui/dialogs/import/ImageParser.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Takes the highest MaxVelocity of all axes and multiplies it by 60, from a velocity per second to
// a feed per minute, the unit of the feed field: 50 gives 3000. Without axes the result is 0. The
// constructor passes it to the model.
double LargestFeed()
{
    double fastest = 0.0;
    for (const AxisRecord& axis : GetAxisParameters().Axes)
        fastest = std::max(fastest, axis.MaxVelocity);
    return 60.0 * fastest;
}

// Both resolution options must be present, otherwise the default ImageResolution is returned
// untouched. If only the unit is missing or is neither inches nor centimetres, x and y are still
// filled in and the unit keeps its default.
ImageResolution ResolutionOf(const wxImage& image)
{
    ImageResolution r;
    if (!image.HasOption(wxIMAGE_OPTION_RESOLUTIONX) || !image.HasOption(wxIMAGE_OPTION_RESOLUTIONY))
        return r;
    r.x = image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONX);
    r.y = image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONY);
    switch (image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONUNIT)) {
    case wxIMAGE_RESOLUTION_INCHES:
        r.unit = ImageResolution::Unit::kInches;
        break;
    case wxIMAGE_RESOLUTION_CM:
        r.unit = ImageResolution::Unit::kCentimetres;
        break;
    default:
        break;
    }
    return r;
}

} // namespace

// Copies the pixels into a buffer of their own, three bytes each, row after row. An invalid image
// gives a default RasterPicture. Alpha is not carried over, since wxImage keeps it apart from the
// RGB data.
RasterPicture PictureOf(const wxImage& image)
{
    RasterPicture picture;
    if (!image.IsOk())
        return picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    const unsigned char* data = image.GetData();
    // The factors are widened before they are multiplied: 30000 x 30000 x 3 is 2,700,000,000,
    // which does not fit in a 32-bit int.
    picture.rgb.assign(data, data + static_cast<std::size_t>(picture.width) *
                                        static_cast<std::size_t>(picture.height) * 3);
    return picture;
}

// Turns pixels of exactly the given colour white and all others black. There is no tolerance: with
// 200, 10, 10 picked, a pixel of 201, 10, 10 becomes black.
wxImage MonoByColour(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
{
    // Copying a wxImage by assignment shares its pixels, so a real Copy is needed before writing
    // through GetData; otherwise the version kept in the history would change too.
    wxImage mono = image.Copy();
    unsigned char* p = mono.GetData();
    const std::size_t pixels =
        static_cast<std::size_t>(mono.GetWidth()) * static_cast<std::size_t>(mono.GetHeight());
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        const unsigned char v = (p[0] == r && p[1] == g && p[2] == b) ? 255 : 0;
        p[0] = p[1] = p[2] = v;
    }
    return mono;
}

// Replaces each colour byte v by 255 - v, so 0 becomes 255 and 200 becomes 55. Doing it twice
// gives the first image back. It works on a deep copy, and an alpha channel keeps its values.
wxImage BMP_Import::InvertImage(const wxImage& image)
{
    wxImage inverted = image.Copy();
    unsigned char* p = inverted.GetData();
    const std::size_t bytes =
        static_cast<std::size_t>(inverted.GetWidth()) * static_cast<std::size_t>(inverted.GetHeight()) * 3;
    for (std::size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(255 - p[i]);
    return inverted;
}

wxImage RotateOnWhite(const wxImage& image, double radians)
{
    // Rotated with an alpha channel, the uncovered areas come out transparent and the picture's
    // edges partly so: on white they burn nothing.
    wxImage source = image.Copy();
    // InitAlpha may only be called on an image that has no alpha channel yet.
    if (!source.HasAlpha())
        source.InitAlpha();
    // The image turns about its middle with interpolation on. The result is as large as the turned
    // picture needs, so it usually has other dimensions than the source.
    wxImage rotated = source.Rotate(radians, wxPoint(source.GetWidth() / 2, source.GetHeight() / 2), true);
    FlattenOntoWhite(rotated);
    return rotated;
}

// The history starts with a deep copy of the parser's image. The operations therefore never alter
// the parser's own image, which Undo can load again later.
BMP_Import::BMP_Import(wxWindow* parent, ImageParser& parser, wxWindowID id, const wxPoint& pos,
                       const wxSize& size)
    : wxDialog(parent, id, UiText("Talvex II Bitmap Import"), pos, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      parser_(parser), model_(MinAxisWorkAccelXYZ(), LargestFeed()), history_(parser.GetImage().Copy())
{
    // The layout must come first: it creates view_ and the fields that the rest of the constructor
    // uses. It in turn needs model_, whose entry rules MakeField reads.
    BuildLayout();
    SetTitle(
        wxString::Format(UiText("%s Bitmap Import Filter"), wxString::FromUTF8(std::string(kProgramName))));
    Bind(wxEVT_CHAR_HOOK, &BMP_Import::OnCharHook, this);
    view_->OnModeEnded([this](PreviewModes::Done done) { OnModeEnded(done); });

    // The stored settings are loaded first, then UpdatePreview gives the model the image size and
    // resolution. Only after that is the form filled and shown, so its values can rest on both.
    model_.LoadSettings(GetParameterFile(ParamFile::GuiSettings));
    UpdatePreview();
    model_.TransferToWindow();
    ShowForm();
}

BMP_Import::~BMP_Import()
{
    // The fields' handlers reach the model: the controls go first.
    DestroyChildren();
}

// Creates the text control of one model field, limits its keys to the field's range and stores it
// in fields_ under the field's number. ShowForm uses every slot below kBmpFieldCount, so each
// field needs one call of this method during the layout.
wxTextCtrl* BMP_Import::MakeField(wxWindow* parent, BmpField field, const char* name, bool enter, int width)
{
    auto* text = new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1),
                                wxTE_RIGHT | (enter ? wxTE_PROCESS_ENTER : 0), wxDefaultValidator, name);
    const EntryRule& rule = model_.Rule(field);
    SetFloatKeyFilter(text, rule.Minimum(), rule.Maximum());
    fields_[static_cast<std::size_t>(field)] = text;
    text->Bind(wxEVT_TEXT, [this, field](wxCommandEvent&) { OnFieldText(field); });
    // The control only reports Enter when it was created with wxTE_PROCESS_ENTER, so both places
    // depend on the same flag.
    if (enter)
        text->Bind(wxEVT_TEXT_ENTER, [this, field](wxCommandEvent&) { OnFieldText(field); });
    // Leaving the field limits its text without a text event: the handlers see it here.
    text->Bind(wxEVT_KILL_FOCUS, [this, field](wxFocusEvent& event) {
        // Focus events must be skipped so that the native control can do its own work on losing
        // the focus.
        event.Skip();
        OnFieldText(field);
    });
    return text;
}

void BMP_Import::BuildLayout()
{
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;
    auto* outer = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);

    auto* notebook = new wxNotebook(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    auto* imagePage =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* strategyPage =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL6");

    const auto button = [](wxWindow* parent, const char* english, const char* name) {
        return new wxButton(parent, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, name);
    };
    const auto label = [](wxWindow* parent, const char* english, const char* name) {
        return new wxStaticText(parent, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
    };
    // Makes a disabled box for a calculated value. It has no handler; ShowForm fills it from the
    // model.
    const auto shown = [](wxWindow* parent, const char* name) {
        auto* text = new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_RIGHT, wxDefaultValidator, name);
        text->Disable();
        return text;
    };
    const auto checkBox = [](wxWindow* parent, const char* english, const char* name, bool checked) {
        auto* box = new wxCheckBox(parent, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_RIGHT, wxDefaultValidator, name);
        box->SetValue(checked);
        return box;
    };

    // Page "Image": the operations and the sizes.
    auto* imageSizer = new wxBoxSizer(wxVERTICAL);
    auto* operationsBox = new wxStaticBoxSizer(wxVERTICAL, imagePage, UiText("Operations"));
    wxWindow* ops = operationsBox->GetStaticBox();
    auto* opGrid = new wxGridBagSizer();
    // Adds an operation button to the grid and to operations_, the list ArmMode uses to disable
    // them together. A handler is a member function without arguments, called only while no
    // preview mode is armed.
    const auto operation = [&](const char* english, const char* name, int row, int column,
                               void (BMP_Import::*handler)()) {
        wxButton* b = button(ops, english, name);
        opGrid->Add(b, {row, column}, {1, 1}, wxALL | wxEXPAND, 3);
        b->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) {
            if (!view_->Modes().Armed())
                (this->*handler)();
        });
        operations_.push_back(b);
        return b;
    };
    operation("Rot 90° CCW", "ID_BUTTON8", 0, 0, &BMP_Import::OnRotateCcw)->SetToolTip(UiText("Rot 90° CCW"));
    operation("Rot 90° CW", "ID_BUTTON9", 0, 1, &BMP_Import::OnRotateCw);
    operation("Rot 180°", "ID_BUTTON10", 0, 2, &BMP_Import::OnRotate180);
    operation("Rotate", "ID_BUTTON5", 1, 0, &BMP_Import::OnRotateByAngle);
    opGrid->Add(MakeField(ops, BmpField::kRotateAngle, "ID_TEXTCTRL21", false, 58), {1, 1}, {1, 1}, kLabel,
                3);
    operation("Mirror horizontal", "ID_BUTTON6", 2, 0, &BMP_Import::OnMirrorHorizontal);
    operation("Mirror vertical", "ID_BUTTON7", 2, 1, &BMP_Import::OnMirrorVertical);
    operation("Convert to Grey", "ID_BUTTON14", 3, 0, &BMP_Import::OnConvertToGrey);
    operation("Convert to Mono", "ID_BUTTON13", 3, 1, &BMP_Import::OnConvertToMono);
    operation("Invert Image", "ID_BUTTON16", 4, 0, &BMP_Import::OnInvert);
    operation("Crop Image", "ID_BUTTON15", 4, 1, &BMP_Import::OnCrop);
    opGrid->Add(label(ops, "Gamma correction", "ID_STATICTEXT12"), {5, 0}, {1, 1}, kLabel, 3);
    opGrid->Add(MakeField(ops, BmpField::kGamma, "ID_TEXTCTRL4", false, 58), {5, 1}, {1, 1}, kLabel, 3);
    // Undo is also in operations_, so ArmMode switches it with the others and then has to correct
    // its state from the history.
    undo_ = operation("Undo", "ID_BUTTON11", 6, 2, &BMP_Import::OnUndo);
    operationsBox->Add(opGrid, 0, wxALL, 2);
    imageSizer->Add(operationsBox, 0, wxALL | wxEXPAND, 5);

    auto* sizesBox = new wxStaticBoxSizer(wxVERTICAL, imagePage, UiText("Image/Workpiece sizes"));
    wxWindow* sz = sizesBox->GetStaticBox();
    auto* sizes = new wxFlexGridSizer(2, 0, 0);
    sizes->Add(label(sz, "Image width (pixel)", "ID_STATICTEXT25"), 0, kLabel, 3);
    pixelWidth_ = shown(sz, "ID_TEXTCTRL28");
    sizes->Add(pixelWidth_, 0, kLabel, 3);
    sizes->Add(label(sz, "Image height (pixel)", "ID_STATICTEXT30"), 0, kLabel, 3);
    pixelHeight_ = shown(sz, "ID_TEXTCTRL30");
    sizes->Add(pixelHeight_, 0, kLabel, 3);
    sizes->Add(label(sz, "Workpiece width (mm)", "ID_STATICTEXT31"), 0, kLabel, 3);
    sizes->Add(MakeField(sz, BmpField::kWorkpieceX, "ID_TEXTCTRL31", true), 0, kLabel, 3);
    sizes->Add(label(sz, "Workpiece height (mm)", "ID_STATICTEXT33"), 0, kLabel, 3);
    sizes->Add(MakeField(sz, BmpField::kWorkpieceY, "ID_TEXTCTRL33", true), 0, kLabel, 3);
    keepAspect_ = checkBox(sz, "Keep aspect ratio", "ID_CHECKBOX8", true);
    sizes->Add(keepAspect_, 0, kLabel, 3);
    // The sizer has two columns, so the spacer fills the cell beside the check box and keeps the
    // next control in the first column.
    sizes->AddSpacer(0);
    originalSize_ = checkBox(sz, "Original size", "ID_CHECKBOX1", false);
    sizes->Add(originalSize_, 0, kLabel, 3);
    sizes->AddSpacer(0);
    sizesBox->Add(sizes, 0, wxALL, 2);
    imageSizer->Add(sizesBox, 0, wxALL | wxEXPAND, 5);
    imagePage->SetSizer(imageSizer);

    // Page "Strategy": the laser settings and the scan strategy.
    auto* strategySizer = new wxBoxSizer(wxVERTICAL);
    auto* laserBox = new wxStaticBoxSizer(wxVERTICAL, strategyPage, UiText("Laser settings"));
    wxWindow* lb = laserBox->GetStaticBox();
    auto* laser = new wxFlexGridSizer(3, 0, 0);
    // Each row must add exactly three cells, for label, control and unit, or all later rows would
    // shift across the columns.
    const auto laserRow = [&](const char* english, const char* labelName, wxWindow* control, const char* unit,
                              const char* unitName) {
        laser->Add(label(lb, english, labelName), 0, kLabel, 3);
        laser->Add(control, 0, kLabel, 3);
        laser->Add(label(lb, unit, unitName), 0, kLabel, 3);
    };
    laserRow("Power on white", "ID_STATICTEXT34", MakeField(lb, BmpField::kPwrWhite, "ID_TEXTCTRL34", false),
             "%", "ID_STATICTEXT9");
    laserRow("Power on black", "ID_STATICTEXT35", MakeField(lb, BmpField::kPwrBlack, "ID_TEXTCTRL35", false),
             "%", "ID_STATICTEXT10");
    laserRow("Skip if power <", "ID_STATICTEXT8", MakeField(lb, BmpField::kPwrSkip, "ID_TEXTCTRL3", false),
             "%", "ID_STATICTEXT11");
    laserRow("Noise reduction", "ID_STATICTEXT13",
             MakeField(lb, BmpField::kNoiseReduction, "ID_TEXTCTRL5", false), "%", "ID_STATICTEXT14");
    laserRow("Line distance", "ID_STATICTEXT36", MakeField(lb, BmpField::kLineDist, "ID_TEXTCTRL24", false),
             "(Beam width / mm)", "ID_STATICTEXT26");
    laserRow("Work feedrate", "ID_STATICTEXT32", MakeField(lb, BmpField::kWorkFeed, "ID_TEXTCTRL32", true),
             "mm/min", "ID_STATICTEXT42");
    laserRow("Delay calibration", "ID_STATICTEXT5",
             MakeField(lb, BmpField::kDelayCalib, "ID_TEXTCTRL2", true), "mm", "ID_STATICTEXT6");
    effectiveResolution_ = shown(lb, "ID_TEXTCTRL39");
    laserRow("Effective resolution", "ID_STATICTEXT43", effectiveResolution_, "mm", "ID_STATICTEXT44");
    laserBox->Add(laser, 0, wxALL, 2);
    strategySizer->Add(laserBox, 0, wxALL | wxEXPAND, 5);

    auto* strategyBox = new wxStaticBoxSizer(wxVERTICAL, strategyPage, UiText("Strategy"));
    wxWindow* sb = strategyBox->GetStaticBox();
    auto* strategy = new wxFlexGridSizer(3, 0, 0);
    // The position in this list is the value itself: 0 is bottom left and 1 is center, and that
    // index goes to the model and comes back from the form. A new entry therefore belongs at the
    // end. The same holds for the scan directions below.
    wxArrayString origins;
    origins.Add(UiText("bottom left"));
    origins.Add(UiText("center"));
    origin_ = new wxChoice(sb, wxID_ANY, wxDefaultPosition, wxDefaultSize, origins, 0, wxDefaultValidator,
                           "ID_CHOICE2");
    origin_->SetSelection(0);
    wxArrayString directions;
    directions.Add(UiText("horizontally"));
    directions.Add(UiText("vertically"));
    directions.Add(UiText("diagonally"));
    scanDir_ = new wxChoice(sb, wxID_ANY, wxDefaultPosition, wxDefaultSize, directions, 0, wxDefaultValidator,
                            "ID_CHOICE1");
    scanDir_->SetSelection(0);
    bidirectional_ = new wxCheckBox(sb, wxID_ANY, UiText("bidirectional"), wxDefaultPosition, wxDefaultSize,
                                    0, wxDefaultValidator, "ID_CHECKBOX9");
    bidirectional_->SetValue(true);
    turningLoop_ = shown(sb, "ID_TEXTCTRL1");
    strategy->Add(label(sb, "Origin", "ID_STATICTEXT2"), 0, kLabel, 3);
    strategy->Add(origin_, 0, kLabel | wxEXPAND, 3);
    strategy->AddSpacer(0);
    strategy->Add(label(sb, "Scan lines", "ID_STATICTEXT1"), 0, kLabel, 3);
    strategy->Add(scanDir_, 0, kLabel | wxEXPAND, 3);
    strategy->Add(bidirectional_, 0, kLabel, 3);
    strategy->Add(label(sb, "Turning loop", "ID_STATICTEXT3"), 0, kLabel, 3);
    strategy->Add(turningLoop_, 0, kLabel, 3);
    strategy->Add(label(sb, "mm", "ID_STATICTEXT4"), 0, kLabel, 3);
    strategyBox->Add(strategy, 0, wxALL, 2);
    strategySizer->Add(strategyBox, 0, wxALL | wxEXPAND, 5);
    strategyPage->SetSizer(strategySizer);

    notebook->AddPage(imagePage, UiText("Image"), true);
    notebook->AddPage(strategyPage, UiText("Strategy"), false);
    grid->Add(notebook, 1, wxALL | wxEXPAND, 5);

    auto* previewBox = new wxStaticBoxSizer(wxVERTICAL, outer, UiText("Preview"));
    view_ = new BitmapWindows(previewBox->GetStaticBox());
    // UpdatePreview fits the image to the view's client size, so this minimum keeps the preview
    // from being scaled to almost nothing.
    view_->SetMinSize(ConvertDialogToPixels(wxSize(250, 250)));
    previewBox->Add(view_, 1, wxALL | wxEXPAND, 2);
    grid->Add(previewBox, 1, wxALL | wxEXPAND, 5);

    auto* reset = new wxBoxSizer(wxHORIZONTAL);
    reset->Add(label(outer, "Reset to", "ID_STATICTEXT7"), 0, kLabel, 5);
    wxButton* defaults = button(outer, "Default values", "ID_BUTTON2");
    wxButton* lastSaved = button(outer, "last saved", "ID_BUTTON1");
    reset->Add(defaults, 0, kLabel, 5);
    reset->Add(lastSaved, 0, kLabel, 5);
    grid->Add(reset, 0, wxALL | wxALIGN_LEFT, 0);
    grid->AddSpacer(0);
    outer->SetSizer(grid);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(outer, 1, wxEXPAND, 0);
    auto* buttons = new wxStdDialogButtonSizer();
    start_ = new wxButton(this, wxID_OK, UiText("Start Conversion"));
    buttons->AddButton(start_);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(top);
    Centre(wxBOTH);

    // Handlers.
    keepAspect_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        model_.OnKeepAspectChanged(e.IsChecked());
        ShowForm();
    });
    originalSize_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        model_.OnOriginalSizeChanged(e.IsChecked());
        ShowForm();
    });
    bidirectional_->Bind(wxEVT_CHECKBOX,
                         [this](wxCommandEvent& e) { model_.OnBidirectionalChanged(e.IsChecked()); });
    origin_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { model_.OnOriginChanged(e.GetInt()); });
    scanDir_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { model_.OnScanDirChanged(e.GetInt()); });
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        model_.OnDefaultValues();
        ShowForm();
    });
    lastSaved->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        model_.OnLastSaved();
        ShowForm();
    });
    // The handler is bound to the button and does not skip the event, so the dialog's standard
    // wxID_OK handling never sees the click. The dialog closes with OK only where OnStart calls
    // EndModal.
    start_->Bind(wxEVT_BUTTON, &BMP_Import::OnStart, this);
}

// Copies the model's form to the controls, in that direction only. ChangeValue, and SetValue and
// SetSelection on these boxes and choices, send no events, so this does not call the handlers
// again and cannot loop with OnFieldText.
void BMP_Import::ShowForm()
{
    const BmpForm& form = model_.Form();
    for (int i = 0; i < kBmpFieldCount; ++i) {
        wxTextCtrl* field = fields_[static_cast<std::size_t>(i)];
        const std::string& text = form[static_cast<BmpField>(i)];
        // Only changed texts are written: the field being typed in keeps its insertion point.
        if (field->GetValue().utf8_string() != text)
            field->ChangeValue(wxString::FromUTF8(text));
    }
    Field(BmpField::kWorkpieceX)->Enable(form.sizeEntriesEnabled);
    Field(BmpField::kWorkpieceY)->Enable(form.sizeEntriesEnabled);
    keepAspect_->SetValue(form.keepAspect);
    keepAspect_->Enable(form.keepAspectEnabled);
    originalSize_->SetValue(form.useOriginalSize);
    bidirectional_->SetValue(form.bidirectional);
    origin_->SetSelection(form.origin);
    scanDir_->SetSelection(form.scanDir);
    pixelWidth_->ChangeValue(wxString::FromUTF8(form.pixelWidth));
    pixelHeight_->ChangeValue(wxString::FromUTF8(form.pixelHeight));
    effectiveResolution_->ChangeValue(wxString::FromUTF8(form.effectiveResolution));
    turningLoop_->ChangeValue(wxString::FromUTF8(form.turningLoop));
}

// Sends the text of one field to the model and shows the form again, because one entry can change
// others. It runs on each keystroke as well as on Enter and on leaving the field.
void BMP_Import::OnFieldText(BmpField field)
{
    model_.OnTextChanged(field, Field(field)->GetValue().utf8_string());
    ShowForm();
}

void BMP_Import::UpdateDerivedValues()
{
    model_.UpdateDerivedValues();
    ShowForm();
}

// Shows the current version of the image, scaled down to fit the view. The model gets the full
// pixel size and resolution, not those of the scaled copy. An invalid image leaves the preview and
// the model as they were.
void BMP_Import::UpdatePreview()
{
    const wxImage& current = history_.Current();
    if (!current.IsOk())
        return;
    const wxSize client = view_->GetClientSize();
    const int width = current.GetWidth();
    const int height = current.GetHeight();
    model_.SetImage(width, height, ResolutionOf(current));
    zoom_ = FitZoom(client.x, client.y, width, height);
    wxImage shown = current.Copy();
    // Images are only ever shrunk. At a zoom of 0.25 an image of 2000 x 3 pixels is shown as 500 x
    // 1: 3 * 0.25 = 0.75 is cut to 0, and max raises it to 1, since Rescale needs positive sizes.
    if (zoom_ < 1.0)
        shown.Rescale(std::max(1, static_cast<int>(width * zoom_)),
                      std::max(1, static_cast<int>(height * zoom_)), wxIMAGE_QUALITY_HIGH);
    view_->SetImage(shown);
    // The view gets the zoom and the unscaled size along with the scaled picture, because
    // OnModeEnded uses its picked pixel and crop rectangle directly as positions in the full
    // image.
    view_->SetScale(zoom_, width, height);
    view_->Refresh(true);
}

void BMP_Import::PushUndoImage(const wxImage& image)
{
    history_.Push(image);
    undo_->Enable(history_.UndoEnabled());
}

// The common end of the image operations. An invalid result is dropped before it reaches the
// history, so a failed operation leaves no undo step. sizeChanges must be true when width or
// height can differ, so that the values calculated from them are renewed.
void BMP_Import::Apply(const wxImage& next, bool sizeChanges)
{
    if (!next.IsOk())
        return;
    // The push comes first because UpdatePreview reads the image from the history, not from next.
    PushUndoImage(next);
    UpdatePreview();
    if (sizeChanges)
        UpdateDerivedValues();
}

// A quarter turn swaps the sides, 800 x 600 becoming 600 x 800, so the derived values are renewed.
// Half turns and mirroring keep the size and pass false.
void BMP_Import::OnRotateCcw()
{
    Apply(history_.Current().Rotate90(false), true);
}

void BMP_Import::OnRotateCw()
{
    Apply(history_.Current().Rotate90(true), true);
}

void BMP_Import::OnRotate180()
{
    Apply(history_.Current().Rotate180(), false);
}

void BMP_Import::OnMirrorHorizontal()
{
    Apply(history_.Current().Mirror(true), false);
}

void BMP_Import::OnMirrorVertical()
{
    Apply(history_.Current().Mirror(false), false);
}

void BMP_Import::OnConvertToGrey()
{
    Apply(history_.Current().ConvertToGreyscale(), false);
}

void BMP_Import::OnInvert()
{
    Apply(InvertImage(history_.Current()), false);
}

// The angle comes from the model, not from the text control. When RotationRadians gives no value,
// nothing happens and no undo step is added.
void BMP_Import::OnRotateByAngle()
{
    const std::optional<double> radians = RotationRadians(model_.RotateAngle());
    if (radians)
        Apply(RotateOnWhite(history_.Current(), *radians), true);
}

// Only starts the colour pick: the image changes later, in OnModeEnded. The message is closed
// before the mode is armed, so the click on its button cannot count as the pick.
void BMP_Import::OnConvertToMono()
{
    wxMessageBox(
        UiText("Point with the mouse on the color what should be converted to white.\nAll other colors "
               "are black."),
        UiText("Convert to Monochrome"), wxOK | wxCENTRE, this);
    view_->Modes().ArmMono();
    ArmMode(true);
}

// Works like the colour pick: the rectangle is drawn after this returns, and OnModeEnded cuts the
// image.
void BMP_Import::OnCrop()
{
    wxMessageBox(UiText("Draw a rectancle with the mouse to crop."), UiText("Crop Image"), wxOK | wxCENTRE,
                 this);
    view_->Modes().ArmCrop();
    ArmMode(true);
}

void BMP_Import::OnUndo()
{
    Undo();
}

void BMP_Import::Undo()
{
    // StepBack returns false when there is no older version. The user may then load the parser's
    // image again; on Cancel, reload stays empty and AtFirst is called without an image.
    if (!history_.StepBack()) {
        const int answer =
            wxMessageBox(UiText("No more Undo available. Do you want to load the original Image?"),
                         UiText("Undo"), wxOK | wxCANCEL, this);
        std::optional<wxImage> reload;
        if (answer == wxOK)
            reload = parser_.GetImage().Copy();
        history_.AtFirst(std::move(reload));
    }
    undo_->Enable(history_.UndoEnabled());
    // A step back can cross a crop or a rotation, so the preview and the size-dependent values are
    // both renewed.
    UpdatePreview();
    UpdateDerivedValues();
}

// Disables the operation buttons and Start while a preview mode waits for the mouse, and enables
// them again afterwards. It only touches the buttons: callers arm or disarm the mode in view_
// themselves.
void BMP_Import::ArmMode(bool armed)
{
    for (wxButton* b : operations_)
        b->Enable(!armed);
    // The loop has just enabled Undo along with the rest, so its real state is restored from the
    // history.
    if (!armed)
        undo_->Enable(history_.UndoEnabled());
    start_->Enable(!armed);
}

// Called by the preview when a mode is over. The buttons are released first, so that the undo
// state set by Apply is the last word. A result other than kMono or kCrop leaves the image
// unchanged.
void BMP_Import::OnModeEnded(PreviewModes::Done done)
{
    ArmMode(false);
    const wxImage& current = history_.Current();
    if (done == PreviewModes::Done::kMono) {
        const ViewPoint at = view_->Modes().PickedPixel();
        // The picked colour is read from the full-size image, not from the scaled preview, whose
        // interpolated colours might match no pixel exactly. The new image is complete before
        // Apply pushes it, so current is not read after the history changes.
        Apply(MonoByColour(current, current.GetRed(at.x, at.y), current.GetGreen(at.x, at.y),
                           current.GetBlue(at.x, at.y)),
              false);
    } else if (done == PreviewModes::Done::kCrop) {
        const PixelRect r = view_->Modes().Crop();
        Apply(current.GetSubImage(wxRect(r.left, r.top, r.Width(), r.Height())), true);
    }
}

// The char hook sees a key before the focused control does. With no mode armed the event is
// skipped, and Escape closes the dialog as usual.
void BMP_Import::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && view_->Modes().Armed()) {
        // Escape ends the mode, not the dialog.
        view_->Modes().Disarm();
        view_->Refresh(true);
        // The buttons are released here directly, so leaving a mode with Escape does not depend on
        // OnModeEnded being called.
        ArmMode(false);
        return;
    }
    event.Skip();
}

// Gathers the settings, the model's calculated values, the machine's MaxS and the file names into
// one job. It is built anew for the check in OnStart and again in ConvertImage, so each uses the
// values of that moment.
RasterJob BMP_Import::Job() const
{
    RasterJob job;
    job.settings = model_.settings;
    job.overTravel = model_.OverTravel();
    job.effectiveResolution = model_.EffectiveResolution();
    job.maxS = GetMachineSettings().MaxS;
    job.appName = std::string(kProgramName);
    job.sourceName = parser_.GetFileName();
    job.outputName = parser_.GetOutputName();
    return job;
}

// Start does nothing while a mode is armed. Otherwise the fields are limited and shown before the
// check, so the check sees the same numbers as the user.
void BMP_Import::OnStart(wxCommandEvent&)
{
    if (view_->Modes().Armed())
        return;
    // What the fields show, within their ranges, is what is converted.
    model_.ClampFields();
    ShowForm();
    const wxImage& current = history_.Current();
    // An empty text means the job is accepted. Any other text is shown as the reason, and the
    // dialog stays open so that the entries can be corrected.
    const std::string refusal = RasterEngraver(Job()).Check(current.GetWidth(), current.GetHeight());
    if (!refusal.empty()) {
        wxMessageBox(wxString::FromUTF8(refusal), UiText("Import file"), wxOK | wxICON_ERROR, this);
        return;
    }
    EndModal(wxID_OK);
}

// Start closes the dialog without storing anything, so the settings are only written when the
// caller asks for it here.
void BMP_Import::SaveSettings(ParaFile& file)
{
    model_.SaveSettings(file);
}

// Converts the current image version with all edits applied, and returns false with the engraver's
// message in error_ when that fails. A success leaves error_ as it was.
bool BMP_Import::ConvertImage()
{
    RasterEngraver engraver(Job());
    // No cancel button: a program cut off halfway would be a program all the same.
    wxProgressDialog progress(UiText("Import Filter"), UiText("Converting Image..."), 100, this,
                              wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    // The progress dialog was made with a maximum of 100 and does not accept values outside its
    // range, hence the clamp.
    const auto advance = [&progress](int percent) { progress.Update(std::clamp(percent, 0, 100)); };
    if (engraver.Convert(PictureOf(history_.Current()), advance))
        return true;
    error_ = engraver.GetError();
    return false;
}

} // namespace talvex
