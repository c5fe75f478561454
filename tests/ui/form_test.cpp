// The toolkit glue inside one process with a real display: the message dialog's buttons,
// forms' geometry read back from the window manager, re-creation, modal results.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "forms/win11_forms.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk_handles.h"
#include "platform/ui/message_dialog.h"
#include "runtime/exe_zip_loader.h"
#include "runtime/main_form.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/system/command_line.h"

namespace kru {
namespace {

// Pumps the default GLib main context until done() holds, or returns false once the time is up.
// done is checked first, so a condition that already holds returns at once. Each round handles
// every pending event without blocking, then sleeps 10 ms so the loop does not spin while the
// window manager answers.
bool Spin(const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  return true;
}

class Ui : public ::testing::Test {
 protected:
  // Application is initialized once for the whole suite; if that fails, every test in it fails.
  static void SetUpTestSuite() { ASSERT_TRUE(Application.Initialize()); }
};

// The visible message dialog, if any.
GtkWidget* FindDialog() {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  // Only mapped message dialogs count, so a dialog that is closed but not yet destroyed is passed
  // over; with several, the last one in the list is returned.
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

// Returns the action area's buttons in child order, which the rows compare with the expected
// creation order. The list is freed but its widgets are not, since the dialog still owns them; the
// getter is deprecated, hence the warnings are silenced around it.
std::vector<GtkWidget*> Buttons(GtkWidget* dialog) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* area = gtk_dialog_get_action_area(GTK_DIALOG(dialog));
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::vector<GtkWidget*> buttons;
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = children; l; l = l->next)
    if (GTK_IS_BUTTON(l->data)) buttons.push_back(GTK_WIDGET(l->data));
  g_list_free(children);
  return buttons;
}

// The rows show that buttons come out in a fixed order rather than the order listed (Yes before
// Cancel, Abort before Close). Captions go to the buttons in that order, and buttons beyond the
// captions keep their stock labels, as in row four. The close box gives mrCancel.
TEST_F(Ui, MessageDialogButtonsCaptionsAndResults) {
  using B = TMsgDlgBtn;
  const struct {
    TMsgDlgButtons buttons;
    std::vector<std::string> captions;
    std::vector<std::string> labels;  // expected, in creation order
    int press;                        // index of the button to press; -1: the close box
    int result;
  } rows[] = {
      {{B::mbYes}, {"J'accepte"}, {"J'accepte"}, 0, mrYes},
      {{B::mbCancel, B::mbYes}, {"Accept", "Cancel it"}, {"Accept", "Cancel it"}, 1, mrCancel},
      {{B::mbYes, B::mbCancel}, {"Accept", "Cancel"}, {"Accept", "Cancel"}, -1, mrCancel},
      {{B::mbOK, B::mbNo, B::mbRetry}, {"First"}, {"First", "OK", "Retry"}, 2, mrRetry},
      {{B::mbClose, B::mbAbort}, {}, {"Abort", "Close"}, 1, mrClose},
  };
  for (const auto& row : rows) {
    std::vector<std::string> labels;
    bool pressed = false;
    // ShowCustomMessageDialog blocks in its own loop until the dialog ends, so a 20 ms timer acts
    // from inside that loop. On the first tick that finds the dialog it records the labels and
    // presses once; pressed makes every later tick do nothing.
    std::function<bool()> pressWhenShown = [&] {
      GtkWidget* dialog = FindDialog();
      if (!dialog || pressed) return false;
      pressed = true;
      const auto buttons = Buttons(dialog);
      for (GtkWidget* b : buttons) labels.push_back(gtk_button_get_label(GTK_BUTTON(b)));
      if (row.press < 0)
        gtk_window_close(GTK_WINDOW(dialog));  // as the title bar's close box does
      else
        gtk_button_clicked(GTK_BUTTON(buttons.at(row.press)));
      return true;
    };
    // The timer holds a pointer to the local pressWhenShown and never stops itself, so it must be
    // removed right after the dialog returns, before that local goes out of scope.
    guint timer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<bool()>*>(data))();
          return G_SOURCE_CONTINUE;
        },
        &pressWhenShown);
    const int result =
        ShowCustomMessageDialog("Text", TMsgDlgType::mtError, row.buttons, row.captions, "Title");
    g_source_remove(timer);
    EXPECT_EQ(labels, row.labels);
    EXPECT_EQ(result, row.result);
  }
}

// Counts the native windows the form has created, so the test can tell a property applied to the
// existing window from one that needs a new window.
class CountingForm : public TForm {
 public:
  int Creations = 0;

 protected:
  void CreateWnd() override {
    TForm::CreateWnd();
    ++Creations;
  }
};

// Reads the first 32-bit item of the CARDINAL property on the form's GDK window, or -1 if the
// property is absent. Format-32 data comes back as C longs, hence the long read. data is freed on
// every path.
long CornerProperty(GtkWindow* window) {
  GdkAtom type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  long value = -1;
  if (gdk_property_get(gtk_widget_get_window(GTK_WIDGET(window)),
                       gdk_atom_intern_static_string("_KRU_WINDOW_CORNER_PREFERENCE"),
                       gdk_atom_intern_static_string("CARDINAL"), 0, 1, FALSE, &type, &format,
                       &length, &data) &&
      data)
    value = *reinterpret_cast<long*>(data);
  g_free(data);
  return value;
}

TEST_F(Ui, FormGeometryStateAndRecreationAsTheWindowManagerReports) {
  CountingForm form;
  form.SetRoundedCorners(TRoundedCornerType::rcOff);  // only stored: no window yet
  EXPECT_FALSE(form.HandleAllocated());
  // The form is shown at the given bounds, as the check of Left 100 and Top 120 below confirms.
  form.SetPosition(TPosition::poDesigned);
  form.SetBounds(100, 120, 400, 300);
  form.Show();
  // Before the first showing the frame is not known: the size is the window's own. Then the
  // bounds are those of the outer frame, as set and as read back.
  ASSERT_TRUE(Spin([&] {
    int w = 0, h = 0;
    gtk_window_get_size(GtkWindowOf(form.Handle()), &w, &h);
    return form.Left() == 100 && form.Top() == 120 && w == 400 && h == 300 && form.Width() > 400 &&
           form.Height() > 300;
  })) << form.Left()
      << "," << form.Top() << " " << form.Width() << "x" << form.Height();
  // Now that the frame extents are known, the same bounds apply to the outer frame, so Width and
  // Height read exactly 400 and 300.
  form.SetBounds(100, 120, 400, 300);
  ASSERT_TRUE(Spin([&] {
    return form.Left() == 100 && form.Top() == 120 && form.Width() == 400 && form.Height() == 300;
  })) << form.Left()
      << "," << form.Top() << " " << form.Width() << "x" << form.Height();
  // Moving, sizing and showing all kept the first native window.
  EXPECT_EQ(form.Creations, 1);
  // rcOff was stored before any window existed and is written on creation as 1; rcSmall below
  // reads 3.
  EXPECT_EQ(CornerProperty(GtkWindowOf(form.Handle())), 1);

  form.SetRoundedCorners(TRoundedCornerType::rcSmall);  // applied at once
  EXPECT_EQ(CornerProperty(GtkWindowOf(form.Handle())), 3);

  // A tool window needs a new native window; place, size and preference survive.
  form.SetBorderStyle(TFormBorderStyle::bsToolWindow);
  // The border change made a second native window, and the corner value 3 was written onto it
  // again.
  EXPECT_EQ(form.Creations, 2);
  EXPECT_EQ(CornerProperty(GtkWindowOf(form.Handle())), 3);
  EXPECT_TRUE(Spin([&] { return form.Visible() && form.Width() == 400 && form.Left() == 100; }))
      << form.Visible() << " " << form.Left() << "," << form.Top() << " " << form.Width() << "x"
      << form.Height();
  // bsToolWindow shows up as the GTK utility type hint.
  EXPECT_EQ(gtk_window_get_type_hint(GtkWindowOf(form.Handle())), GDK_WINDOW_TYPE_HINT_UTILITY);

  form.SetBorderStyle(TFormBorderStyle::bsSizeable);
  // The maximized state is read back as the window manager reports it. The extra output (GDK state
  // flags, resizability, width) helps when a manager does not comply.
  form.SetWindowState(TWindowState::wsMaximized);
  EXPECT_TRUE(Spin([&] { return form.WindowState() == TWindowState::wsMaximized; }))
      << gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(GtkWindowOf(form.Handle())))) << " "
      << gtk_window_get_resizable(GtkWindowOf(form.Handle())) << " " << form.Width();
  form.SetWindowState(TWindowState::wsNormal);
  EXPECT_TRUE(Spin([&] { return form.WindowState() == TWindowState::wsNormal; }));
}

// The page reads back the state it asked for until the window shows it; once the window has
// shown it and the person changed it, the page reads what the window shows.
TEST_F(Ui, BridgeWindowStateFollowsARestoreRightAfterAMinimize) {
  TCustomForm form;
  form.SetBounds(100, 120, 400, 300);
  form.Show();
  ASSERT_TRUE(Spin([&] { return form.Visible() && form.WindowState() == TWindowState::wsNormal; }));
  const auto window = MakeBridgeMainWindow(form);
  window->SetState(TBridgeWindowState::Minimized);
  EXPECT_EQ(window->State(), TBridgeWindowState::Minimized);
  ASSERT_TRUE(Spin([&] { return form.WindowState() == TWindowState::wsMinimized; }));
  // The restore goes straight to GTK, as a person restoring from the taskbar would, bypassing the
  // bridge's SetState.
  gtk_window_deiconify(GtkWindowOf(form.Handle()));
  ASSERT_TRUE(Spin([&] { return form.WindowState() == TWindowState::wsNormal; }));
  EXPECT_EQ(window->State(), TBridgeWindowState::Normal);
}

// ShowModal runs a nested loop, so a 50 ms timer acts from inside it once the form is visible. It
// either sets the modal result or closes the window through GTK, as the close box does. Two calls
// cover the row whose first close query refuses.
TEST_F(Ui, ShowModalReturnsTheResultAndTheCloseBoxCancels) {
  const struct {
    int set;  // 0: close the window instead
    bool refuseOnce;
    int expected;
  } rows[] = {{mrOk, false, mrOk}, {0, false, mrCancel}, {mrOk, true, mrOk}};
  for (const auto& row : rows) {
    TForm form;
    int queries = 0;
    // The first query refuses only in the refuseOnce row. The first SetModalResult then leaves the
    // form open, and the timer's second call closes it, giving two queries.
    form.OnCloseQuery = [&](TCustomForm&, bool& canClose) {
      ++queries;
      if (row.refuseOnce && queries == 1) canClose = false;
    };
    struct TCtx {
      TForm* Form;
      int Set;
      int Calls = 0;
    } ctx{&form, row.set};
    guint timer = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<TCtx*>(data);
          if (!c->Form->Visible() || c->Calls >= 2) return G_SOURCE_CONTINUE;
          ++c->Calls;
          if (c->Set)
            c->Form->SetModalResult(c->Set);
          else
            gtk_window_close(GtkWindowOf(c->Form->Handle()));
          return G_SOURCE_CONTINUE;
        },
        &ctx);
    EXPECT_EQ(form.ShowModal(), row.expected);
    g_source_remove(timer);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(queries, row.refuseOnce ? 2 : 1);
  }
}

TEST_F(Ui, MainWindowChoosesItsStartPageAndFullScreen) {
  const struct {
    std::vector<const char*> args;
    std::string settings;
    std::string indexHtml;
    std::string startPage;
    bool fullscreen;
    bool besideRunningInstance = true;
  } rows[] = {
      {{}, "", "index.html", "file:///index.html", false},
      {{"app.id", "file:///second.html?x=1"}, "", "index.html", "file:///second.html?x=1", false},
      // Without a running instance, the command line of a secondary window is a plain start.
      {{"app.id", "file:///second.html"}, "", "index.html", "file:///index.html", false, false},
      {{"app.id"}, "WindowStyle=1\n", "start.html", "file:///start.html", true},
      {{"APP.ID", "file:///second.html"},
       "WindowStyle=2\n",
       "index.html",
       "file:///index.html",
       false},
      {{"app.id", "x", "y"}, "", "", "file:///", false},
  };
  for (const auto& row : rows) {
    std::vector<char*> argv = {const_cast<char*>("runtime")};
    for (const char* a : row.args) argv.push_back(const_cast<char*>(a));
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    ProjectINI = std::make_unique<TMemIniFile>();
    ProjectINI->SetStrings({"[App]", row.settings});
    AppID = "app.id";
    AppName = "Start Page";
    AppIndexHtml = row.indexHtml;
    StartedBesideRunningInstance = row.besideRunningInstance;
    TMainForm form;
    EXPECT_EQ(form.StartPageURL(), row.startPage);
    EXPECT_EQ(form.InFullscreen(), row.fullscreen);
    EXPECT_EQ(form.Caption(), "Start Page");
    EXPECT_EQ(Application.Title(), "Start Page");
  }
  // Reset so later tests in this process start as a plain instance.
  StartedBesideRunningInstance = false;
  FreeExeZip();
}

// Close on the main form is refused and handed to the page as the onCloseQuery script. Only
// BrowserExternalModuleAppCloseRequest, standing for the page's answer, hides the form and calls
// OnFreeBrowser, and one more script is sent on that path.
TEST_F(Ui, MainWindowCloseHandshake) {
  ProjectINI = std::make_unique<TMemIniFile>();
  TMainForm form;
  std::vector<std::string> scripts;
  form.ExecuteScriptInPage = [&](const std::string& s) { scripts.push_back(s); };
  bool freed = false;
  form.OnFreeBrowser = [&] { freed = true; };
  form.Show();
  form.Close();  // refused: the page is asked
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(scripts, std::vector<std::string>{"kru.events.onCloseQuery();"});
  EXPECT_FALSE(freed);
  form.BrowserExternalModuleAppCloseRequest();  // the page agreed
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(freed);
  FreeExeZip();
}

}  // namespace
}  // namespace kru
