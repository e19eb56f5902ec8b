/*
 * Drives the window classes through real Win32 windows and checks what their handlers, properties
 * and window styles then show. A form is created through the global Application, its controls are
 * prodded by direct calls or window messages, and counters in the form record which handlers ran.
 * Messages that are sent have been handled when the call returns, while posted ones wait until the
 * test or a modal loop takes them from the queue. Message boxes are answered and recorded by
 * scripted dialogs, apart from one test that opens a real box. The fixture initializes Application
 * before a test and resets it afterwards, so forms do not carry over.
 */
#include "classlib/exceptions.h"
#include "classlib/win32/application.h"
#include "classlib/win32/comctrls.h"
#include "classlib/win32/extctrls.h"
#include "classlib/win32/filectrl.h"
#include "classlib/win32/stdctrls.h"
#include "classlib/win32/timer.h"

#include "testsupport/scratch.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A small wizard-like form: a page panel holding a button and an edit, a main button.
class TTestForm : public TForm {
public:
    // The child controls are members, so they already exist when this body runs. The colour and
    // font set on the form therefore have to reach existing children, which PropertiesReadBack
    // checks on Panel1 and Edit1.
    TTestForm() : TForm("TTestForm") {
        SetCaption("Test Setup");
        SetBorderStyle(bsSingle);
        SetBorderIcons(biSystemMenu);
        SetPosition(poScreenCenter);
        SetColor(TColorRGB(228, 228, 228));
        SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
        SetClientSize(452, 173);

        Shape1.SetBounds(4, 4, 104, 134);
        Shape1.SetPen(TPen{clGreen, 2});
        Shape1.SetBrush(TBrush{clWhite, bsClear});
        // Starts at x = 480, to the right of the 452-pixel client area, so the bevel is out of
        // view until the form is widened.
        Bevel1.SetBounds(480, 4, 280, 160);
        // Reaches the right edge of the client area: 112 + 340 = 452. Positions of the controls on
        // the panel are relative to its corner, not the form's.
        Panel1.SetBounds(112, 0, 340, 137);
        Panel1.SetBevelOuter(bvNone);
        Label1.SetBounds(8, 8, 50, 13);
        Label1.SetCaption("Install to");
        Edit1.SetBounds(8, 24, 240, 21);
        Edit1.SetBorderStyle(bsNoBorder);
        Edit1.SetColor(TColorRGB(242, 242, 242));
        // Handlers are attached in the body, when the counters declared after the controls have
        // been initialized. They capture this, so they are valid only as long as the form is.
        Edit1.OnChange = [this] { Edit1Change(); };
        Button2.SetBounds(256, 24, 75, 21);
        Button2.SetCaption("Browse...");
        Button2.OnClick = [this] { Button2Click(); };
        Button1.SetBounds(360, 142, 85, 25);
        Button1.SetCaption("Install");
        Button1.SetFontStyle(fsBold);
        Button1.SetDefault(true);
        Button1.OnClick = [this] { Button1Click(); };
        OnClose = [this](TCloseAction& action) { FormClose(action); };
    }

    // Runs on a change of text, not at creation, so Button1 starts enabled although the edit has
    // no text yet. The modal test relies on that.
    void Edit1Change() {
        Button1.SetEnabled(!Edit1.Text().empty());
        ++changes;
    }
    void Button1Click() { ++installClicks; }
    void Button2Click() {
        // Counted before the throw, so a failing click is still recorded.
        ++browseClicks;
        if (failBrowse) throw std::runtime_error("Browse failed");
    }
    void FormClose(TCloseAction& action) {
        // Refused requests count too. Setting caNone keeps the form open; otherwise the action
        // passed in by the caller stands.
        ++closeRequests;
        if (keepOpen) action = caNone;
    }

    // Declaration order matters: Panel1 must be constructed before the label, edit and button that
    // take it as parent. Destruction runs in reverse, so those children go before the panel.
    TShape Shape1{this};
    TBevel Bevel1{this};
    TPanel Panel1{this};
    TLabel Label1{&Panel1};
    TEdit Edit1{&Panel1};
    TButton Button2{&Panel1};
    TButton Button1{this};

    int changes = 0, installClicks = 0, browseClicks = 0, closeRequests = 0;
    bool failBrowse = false, keepOpen = false;
};

// The scope refers to dialogs, so it is declared after it and destroyed first. Both outlive
// TearDown, which means dialogs raised during Reset would still be scripted. Controls that a test
// declares as locals are destroyed before TearDown, ahead of the Reset of Application.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
    void TearDown() override { Application->Reset(); }
    TScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
};

// Needed after PostMessageA, which only queues a message. After SendMessageA the handler has
// already run.
void Pump() {
    Application->ProcessMessages();
}

TEST_F(FormsTest, PropertiesReadBack) {
    TTestForm* form = Application->CreateForm<TTestForm>();
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(form->Caption(), "Test Setup");
    EXPECT_EQ(form->ClientWidth(), 452);
    EXPECT_EQ(form->ClientHeight(), 173);
    // Reads the style from the window itself, to show that the border settings reached Windows and
    // not just the form's fields.
    LONG_PTR style = GetWindowLongPtrA(form->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    // Width is the outer width, frame included, unlike ClientWidth. Changing it must leave the
    // client height at 173.
    form->SetWidth(766);
    EXPECT_EQ(form->Width(), 766);
    EXPECT_EQ(form->ClientHeight(), 173);

    char className[64];
    // The name given to the TForm constructor has to become the window class name, because outside
    // programs find the window by it, as FindWindowA does below.
    GetClassNameA(form->Handle(), className, sizeof className);
    EXPECT_STREQ(className, "TTestForm");
    EXPECT_EQ(form->Label1.Caption(), "Install to");
    EXPECT_EQ(form->Label1.Parent(), &form->Panel1);
    EXPECT_EQ(GetParent(form->Edit1.Handle()), form->Panel1.Handle());
    EXPECT_EQ(form->Edit1.Font().Name, "MS Sans Serif") << "the form's font is inherited";
    EXPECT_EQ(form->Button1.Font().Style, unsigned(fsBold));
    EXPECT_EQ(form->Panel1.Color(), TColorRGB(228, 228, 228)) << "the form's colour is inherited";
    EXPECT_EQ(form->Edit1.Color(), TColorRGB(242, 242, 242));
    EXPECT_EQ(form->Shape1.Pen().Width, 2);
    EXPECT_TRUE(form->Button1.Default());

    form->Show();
    EXPECT_EQ(FindWindowA("TTestForm", "Test Setup"), form->Handle());
    // IsWindowVisible also requires every ancestor to be visible, so hiding the panel makes it
    // false for the edit. Visible() reports the control's own flag, which hiding the parent leaves
    // alone.
    form->Panel1.Hide();
    EXPECT_FALSE(IsWindowVisible(form->Edit1.Handle()));
    EXPECT_TRUE(form->Edit1.Visible()) << "its own flag is kept";
    form->Tag = 4;
    EXPECT_EQ(form->Tag, 4);

    form->Label1.SetCaption("A much longer caption than before");
    EXPECT_GT(form->Label1.Width(), 50) << "an auto-sized label follows its text";
}

TEST_F(FormsTest, TitleBarShowsTheProgramsIconAtBothSizes) {
    TTestForm* form = Application->CreateForm<TTestForm>();
    const struct {
        WPARAM Which;
        // These hold GetSystemMetrics indexes, not pixels; the loop looks up the sizes in force on
        // the machine.
        int Width, Height;
    } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.Which == ICON_BIG ? "big" : "small");
        auto icon =
            reinterpret_cast<HICON>(SendMessageW(form->Handle(), WM_GETICON, size.Which, 0));
        ASSERT_NE(icon, nullptr);
        // With LR_SHARED, loading the same resource at the same size gives the same handle, so
        // comparing handles is enough. A shared icon must not be destroyed by the test.
        const int width = GetSystemMetrics(size.Width), height = GetSystemMetrics(size.Height);
        // The module's icon resource at that size, not a stock icon or a scaled copy.
        EXPECT_EQ(icon, LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                   width, height, LR_SHARED));
        // GetIconInfo creates copies of the icon's bitmaps, and the caller has to delete them.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        // A black-and-white icon has no colour bitmap, and its mask stacks two images, doubling
        // the height. The width is right in both cases, so that is what gets checked.
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, width);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

TEST_F(FormsTest, ClicksAndChangesReachTheHandlers) {
    TTestForm* form = Application->CreateForm<TTestForm>();
    form->Show();
    // A driver's click: WM_COMMAND to the form, for a button that sits on a panel.
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(form->Button2.ControlId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(form->Button2.Handle()));
    EXPECT_EQ(form->browseClicks, 1);
    // BM_CLICK makes the button notify its own parent, the panel, so this covers the other route
    // to the same handler.
    SendMessageA(form->Button2.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->browseClicks, 2);

    // The program's own text change raises OnChange; an empty text disables Install.
    form->Edit1.SetText("C:\\Program Files\\Tarnwick");
    EXPECT_EQ(form->changes, 1);
    EXPECT_TRUE(form->Button1.Enabled());
    // Enter through the dialog manager: IDOK presses the default button while it is enabled.
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(form->installClicks, 1);
    form->Edit1.SetText("");
    EXPECT_FALSE(form->Button1.Enabled());
    // The same command as before, but Button1 is now disabled, so the count must stay at 1.
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(form->installClicks, 1);
    // An exception in a handler would have been recorded here as a dialog.
    EXPECT_EQ(dialogs.Calls.size(), 0u);
}

TEST_F(FormsTest, EnterPressesTheDefaultButtonThroughTheMessageLoop) {
    TTestForm* form = Application->CreateForm<TTestForm>();
    form->Edit1.SetText("C:\\Tarnwick");
    form->Show();
    // The key messages below go to GetFocus(). Without a focused window that is null, and they
    // would be posted to the thread instead.
    ASSERT_TRUE(form->Button1.Focused()) << "the default button takes the focus first";
    // The keys are posted because a sent message goes straight to the window procedure and skips
    // the message loop, where Enter is turned into a press of the default button.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(GetFocus(), WM_KEYUP, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(form->installClicks, 1);
    // From the edit field too: Enter goes to the default button.
    form->Edit1.SetFocus();
    PostMessageA(form->Edit1.Handle(), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(form->Edit1.Handle(), WM_KEYUP, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(form->installClicks, 2);
    EXPECT_EQ(form->browseClicks, 0);
}

TEST_F(FormsTest, ImageLoadsABitmap) {
    // A 2 x 3 pixel 24-bit bitmap file.
    std::string bmp = "BM";
    // Appends the value low byte first, as bitmap files store numbers: 2835 is 0x0B13 and becomes
    // 13 0B 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        bmp += char(v & 0xFF);
        bmp += char(v >> 8);
    };
    // The file size: a 14-byte file header, a 40-byte info header and 3 rows of 8 bytes, 78 in
    // all. A row of 2 pixels takes 6 bytes and is padded to 8, as rows must fill a multiple of 4.
    u32(14 + 40 + 3 * 8);
    u32(0);
    // Where the pixels start: straight after the two headers, at byte 54.
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(3);
    u16(1);
    u16(24);
    u32(0);
    u32(3 * 8);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    bmp += std::string(3 * 8, '\x40');
    ScratchFolder dir;
    WriteWholeFile(dir / "p.bmp", bmp);

    TTestForm* form = Application->CreateForm<TTestForm>();
    TImage image(form);
    EXPECT_TRUE(image.Empty());
    image.LoadFromFile(dir / "p.bmp");
    EXPECT_EQ(image.PictureWidth(), 2);
    EXPECT_EQ(image.PictureHeight(), 3);
    image.SetStretch(true);
    image.SetBounds(4, 4, 100, 130);
    form->Show();
    // Makes a pending paint of the form happen now, as this test runs no message loop that would
    // deliver it.
    UpdateWindow(form->Handle());
    EXPECT_THROW(image.LoadFromFile(dir / "missing.bmp"), Exception);
    EXPECT_THROW(image.LoadFromResourceName("NOSUCHBITMAP"), Exception);
}

TEST_F(FormsTest, HandlerFailureGoesToTheErrorBoxAndTheProgramGoesOn) {
    TTestForm* form = Application->CreateForm<TTestForm>();
    form->failBrowse = true;
    form->Show();
    // The handler throws while a window message is being handled. The exception has to be caught
    // there and shown, since it must not travel out through the window procedure.
    SendMessageA(form->Button2.Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kException);
    EXPECT_EQ(dialogs.Calls[0].Text, "Browse failed");
    // Called from code, the failure reaches the caller instead.
    EXPECT_THROW(form->Button2.Click(), std::runtime_error);
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(FormsTest, FailedOnCreateIsShownAndTheFormLivesOn) {
    struct TFailingForm : TTestForm {
        TFailingForm() {
            // Assigned during construction and raised later by CreateForm, so the form is complete
            // when the handler throws. The text set before the throw shows how far the handler
            // got.
            OnCreate = [this] {
                Edit1.SetText("before the failure");
                throw EFOpenError("Cannot open file \"Tarnwick.zip\"");
            };
        }
    };
    // Starts null so that the check after CreateForm proves the pointer was assigned in spite of
    // the failure.
    TFailingForm* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(form->Edit1.Text(), "before the failure");
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kException);
    EXPECT_EQ(dialogs.Calls[0].Text, "Cannot open file \"Tarnwick.zip\"");
}

TEST_F(FormsTest, CloseAsksTheHandlerAndTheMainFormEndsTheProgram) {
    TTestForm* main = Application->CreateForm<TTestForm>();
    TTestForm* second = Application->CreateForm<TTestForm>();
    main->Show();
    second->Show();

    // FormClose now answers caNone, so the request is counted but the main form stays and the
    // program goes on.
    main->keepOpen = true;
    SendMessageA(main->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(main->closeRequests, 1);
    EXPECT_FALSE(Application->Terminated());

    SendMessageA(second->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(second->Visible()) << "another form hides";
    EXPECT_FALSE(Application->Terminated());

    main->keepOpen = false;
    main->Close();
    EXPECT_TRUE(Application->Terminated());
    // Both main and second dangle after this call and must not be used again.
    Application->Run(); // returns at once and frees the forms
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(FormsTest, ShowModalEndsWithTheButtonsModalResultOrTheCloseBox) {
    TTestForm* main = Application->CreateForm<TTestForm>();
    TTestForm* picker = Application->CreateForm<TTestForm>();
    main->Show();
    picker->Button1.SetModalResult(mrOk);
    // ShowModal blocks, so the click is queued beforehand and handled by the modal loop. The click
    // sets the form's result to mrOk, which ends that loop.
    PostMessageA(picker->Button1.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(picker->ShowModal(), mrOk);
    EXPECT_EQ(picker->installClicks, 1);
    EXPECT_FALSE(picker->Visible());
    EXPECT_TRUE(IsWindowEnabled(main->Handle())) << "the other windows are enabled again";

    // Shows the same form a second time. The mrOk of the first run must not linger, as the close
    // box has to give mrCancel.
    PostMessageA(picker->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(picker->ShowModal(), mrCancel);
    EXPECT_EQ(picker->closeRequests, 2) << "OnClose runs when a modal form closes";
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(FormsTest, TimerFiresThroughTheMessageLoop) {
    TTimer timer;
    int ticks = 0;
    // Kept off while the interval and handler are set, so that no tick comes before the handler is
    // in place.
    timer.SetEnabled(false);
    timer.SetInterval(1);
    timer.SetOnTimer([&] {
        // The third tick stops the timer from inside its own handler, which the timer has to
        // allow.
        if (++ticks == 3) timer.SetEnabled(false);
    });
    timer.SetEnabled(true);
    // Ends at the third tick, or after 10000 calls if the ticks fail to come.
    for (int i = 0; i < 10000 && ticks < 3; ++i) Application->HandleMessage();
    EXPECT_EQ(ticks, 3);
    // Stopped: no further tick arrives.
    PostMessageA(nullptr, WM_NULL, 0, 0);
    // Long against the 1 ms interval, so a timer still running would have a tick ready for Pump to
    // deliver.
    Sleep(20);
    Pump();
    EXPECT_EQ(ticks, 3);
}

TEST_F(FormsTest, MemoLinesAndSortedListBox) {
    TTestForm* form = Application->CreateForm<TTestForm>();
    TMemo memo(form);
    memo.SetWordWrap(false);
    memo.SetScrollBars(ssBoth);
    EXPECT_EQ(memo.Lines.Count(), 0);
    memo.Lines.Add("first");
    memo.Lines.Add("");
    memo.Lines.Add("third");
    // Inserting at 1 pushes the empty line and "third" down, giving first, second, empty, third.
    memo.Lines.Insert(1, "second");
    EXPECT_EQ(memo.Lines.Count(), 4);
    EXPECT_EQ(memo.Text(), "first\r\nsecond\r\n\r\nthird\r\n");
    memo.Lines.Delete(0);
    EXPECT_EQ(memo.Lines[0], "second");
    EXPECT_EQ(memo.Text(), "second\r\n\r\nthird\r\n");
    // Three lines are left after the deletion, so the valid indexes are 0 to 2.
    EXPECT_THROW(memo.Lines[3], EListError);

    // Lines end at CR LF, a lone CR or a lone LF; a final break adds no empty line.
    ScratchFolder dir;
    WriteWholeFile(dir / "log.txt", "a extracted\r\nb\rc\n\nd\r\n");
    memo.Lines.LoadFromFile(dir / "log.txt");
    // Splits into "a extracted", "b", "c", an empty line and "d". The two LFs in a row make the
    // empty line, and the closing CR LF adds none. Saving writes CR LF after each line, whatever
    // ended it before.
    ASSERT_EQ(memo.Lines.Count(), 5);
    EXPECT_EQ(memo.Lines[2], "c");
    EXPECT_EQ(memo.Lines[3], "");
    memo.Lines.SaveToFile(dir / "out.txt");
    EXPECT_EQ(ReadWholeFile(dir / "out.txt"), "a extracted\r\nb\r\nc\r\n\r\nd\r\n");
    EXPECT_THROW(memo.Lines.LoadFromFile(dir / "missing.txt"), EFOpenError);
    TStringList copy;
    memo.Lines.AssignTo(copy);
    EXPECT_EQ(copy.Count(), 5);
    // The list's text now ends in two line breaks. Just the final one is dropped when it is split
    // again, so the sixth line survives the round trip.
    copy.Add("");
    memo.Lines.Assign(copy);
    EXPECT_EQ(memo.Lines.Count(), 6) << "an empty last line is kept";

    // Big texts pass the edit control's default limit.
    std::string many;
    // Lines of 25 to 28 characters with their CR LF, 82,890 characters in total.
    for (int i = 0; i < 3000; ++i) many += "bin/file" + std::to_string(i) + ".exe extracted\r\n";
    memo.Lines.SetText(many);
    EXPECT_EQ(memo.Lines.Count(), 3000);
    memo.Lines.Add("last");
    EXPECT_EQ(memo.Lines[3000], "last");

    TListBox list(form);
    list.SetSorted(true);
    // The lookup before Add keeps out names that differ only in case. These four are all distinct,
    // so all are added, and the list sorts them as C:/T/, c:/t/Bin/, C:/T/bin/sub/, C:/T/doc/.
    for (const char* folder : {"C:/T/doc/", "C:/T/", "c:/t/Bin/", "C:/T/bin/sub/"})
        if (list.Items.IndexOf(folder) < 0) list.Items.Add(folder);
    ASSERT_EQ(list.Items.Count(), 4);
    EXPECT_EQ(list.Items[0], "C:/T/");
    EXPECT_EQ(list.Items[1], "c:/t/Bin/");
    EXPECT_EQ(list.Items[2], "C:/T/bin/sub/");
    EXPECT_EQ(list.Items.IndexOf("c:/T/BIN/"), 1) << "found without regard to case";
    list.Items.Delete(0);
    EXPECT_EQ(list.Items.Count(), 3);

    TProgressBar bar(form);
    bar.SetSmooth(true);
    bar.SetMax(3);
    bar.SetPosition(3);
    bar.SetPosition(bar.Position() - 1);
    EXPECT_EQ(bar.Position(), 2);
    // Positions outside 0 to the maximum are clamped, not refused: 150 becomes 3 and -4 becomes 0.
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 3);
    bar.SetPosition(-4);
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(FormsTest, FolderListFollowsAndMovesTheCurrentFolder) {
    ScratchFolder dir;
    // Created out of order and in mixed case, so that the listing has to sort them without regard
    // to case.
    for (const char* name : {"beta", "Alpha", "gamma"})
        CreateDirectoryA((dir / name).c_str(), nullptr);
    WriteWholeFile(dir / "file.txt", "not a folder");
    // The list box changes the current folder of the whole process, so the old one is kept and
    // restored at the end. Windows also refuses to delete a folder while it is a process's current
    // one.
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);

    TTestForm* form = Application->CreateForm<TTestForm>();
    TDirectoryListBox list(form);
    EXPECT_STREQ(list.Directory().c_str(), saved) << "starts at the process's current folder";
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    list.SetDirectory(dir.Path());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.Directory(), dir.Path());
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_EQ(dir.Path(), now);

    // The list runs from the drive root at index 0 down the path to the current folder, followed
    // by its subfolders. With Alpha, beta and gamma below it, the count is current + 1 + 3;
    // file.txt is left out.
    int current = list.CurrentIndex();
    ASSERT_EQ(list.Count(), current + 4);
    EXPECT_EQ(list.Item(current + 1), "Alpha");
    EXPECT_EQ(list.Item(current + 3), "gamma");
    EXPECT_EQ(list.ItemPath(current), dir.Path());
    EXPECT_EQ(list.ItemPath(0), dir.Path().substr(0, 3)) << "the drive root keeps its '\\'";

    list.OpenItem(current + 2);
    EXPECT_EQ(list.Directory(), dir / "beta");
    CreateDirectoryA((dir / "beta\\New").c_str(), nullptr);
    // The new folder was created behind the list's back, so it appears only after the contents are
    // read again.
    list.Update();
    EXPECT_EQ(list.Item(list.CurrentIndex() + 1), "New");
    list.SetDirectory("New");
    EXPECT_EQ(list.Directory(), dir / "beta\\New") << "a relative path is below the list's folder";
    // Two rows above New in the path is the scratch folder: New, then beta, then the folder
    // itself.
    list.OpenItem(list.CurrentIndex() - 2);
    EXPECT_EQ(list.Directory(), dir.Path());
    // A failed move must leave the list where it was.
    EXPECT_THROW(list.SetDirectory(dir / "missing"), EInOutError);
    EXPECT_EQ(list.Directory(), dir.Path());

    TDriveComboBox drives(form);
    EXPECT_EQ(drives.Drive(), dir.Path()[0]);
    ASSERT_GT(drives.Count(), 0);
    bool listed = false;
    // Items begin with the drive letter in lower case and a colon. Only those two characters are
    // compared, because more text may follow them.
    for (int i = 0; i < drives.Count(); ++i)
        listed = listed || drives.Item(i).compare(
                               0, 2, std::string(1, char(tolower(dir.Path()[0]))) + ":") == 0;
    EXPECT_TRUE(listed);

    SetCurrentDirectoryA(saved);
}

TEST_F(FormsTest, MessagesAreHandledInsideAHandlerThatProcessesThem) {
    // A long click handler that lets messages through, as the install run does between
    // entries: the close request runs inside it and only marks the end of the program.
    TTestForm* form = Application->CreateForm<TTestForm>();
    form->Show();
    int closesSeen = 0;
    form->Button2.OnClick = [&] {
        // Posted once, so the first pass handles it and the other two must not count another
        // close. The handler still reads the form after the close, so the form has to outlive it.
        PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
        for (int i = 0; i < 3; ++i) {
            Application->ProcessMessages();
            closesSeen = form->closeRequests;
        }
    };
    SendMessageA(form->Button2.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(closesSeen, 1);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(IsWindow(form->Handle())) << "the window lives until the loop ends";
}

TEST_F(FormsTest, Win32DialogIsARealMessageBox) {
    // Plays the user: finds the box by its class and text and presses Yes.
    TWin32Dialogs real;
    ScopedDialogs useReal(real);
    std::string seenText;
    std::string seenCaption;
    // MessageDlg does not return until the box is answered, so the answer has to come from a
    // timer, whose ticks are delivered by the box's own message loop.
    TTimer user;
    user.SetInterval(50);
    user.SetOnTimer([&] {
        HWND box = FindWindowA("#32770", nullptr);
        // A tick may come before the box is up; the next one tries again.
        if (!box) return;
        char text[256] = "", caption[64] = "";
        // 0xFFFF is the control id of the static text in a message box.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        GetWindowTextA(box, caption, sizeof caption);
        seenText = text;
        seenCaption = caption;
        // Stopped before the press, so that no later tick looks for a box again.
        user.SetEnabled(false);
        SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(MessageDlg("Directory does not exist. Do you want the installer to create it?",
                         mtInformation, mbYesNo),
              mrYes);
    EXPECT_EQ(seenText, "Directory does not exist. Do you want the installer to create it?");
    EXPECT_EQ(seenCaption, "Information");
}

TEST_F(FormsTest, ProgramFolderComesFromTheModuleUnlessSet) {
    std::string exe = Application->ExeName();
    std::string folder = Application->ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    // The folder, with its closing backslash, must be the leading part of the program's full path.
    EXPECT_EQ(exe.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(Application->Title(), "classlib_win32_tests");
    Application->SetProgramFolder("C:\\Setup");
    EXPECT_EQ(Application->ProgramFolder(), "C:\\Setup\\");
    Application->SetProgramFolder("");
    EXPECT_EQ(Application->ProgramFolder(), folder);
}

TEST_F(FormsTest, ScriptedDialogsAnswerFromTheQueueAndRecord) {
    // Answers are used in order, and only by boxes that offer a choice. The first box takes mrYes,
    // ShowMessage and the mbOK box take nothing, and "Cancel?" takes mrNo. The last two find the
    // queue empty and get mrNone.
    dialogs.Answer(mrYes);
    dialogs.Answer(mrNo);
    EXPECT_EQ(MessageDlg("Create it?", mtInformation, mbYesNo), mrYes);
    ShowMessage("Plain");
    EXPECT_EQ(MessageDlg("Newer version", mtInformation, mbOK), mrOk) << "OK takes no answer";
    EXPECT_EQ(MessageDlg("Cancel?", mtInformation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg("Unscripted", mtWarning, mbYesNo), mrNone);
    EXPECT_EQ(Dialogs().ShowMessageBox("Disk?", "Insert", MB_OKCANCEL | MB_TASKMODAL), mrNone);

    // Boxes that took no answer are recorded as well, so all six calls are here in the order they
    // were made.
    ASSERT_EQ(dialogs.Calls.size(), 6u);
    EXPECT_EQ(dialogs.Texts()[0], "Create it?");
    EXPECT_EQ(dialogs.Calls[0].Type, mtInformation);
    EXPECT_EQ(dialogs.Calls[0].Buttons, mbYesNo);
    EXPECT_EQ(dialogs.Calls[1].kind, TDialogCall::kShowMessage);
    EXPECT_EQ(dialogs.Calls[5].Flags & MB_TASKMODAL, unsigned(MB_TASKMODAL));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

} // namespace
