/*
 * Tests of the overlay card's text, layout, keys and painting, run without any network. The
 * UpdateCard fixture gives the host the kit look and feel and a 960 by 600 size. It builds a
 * checker whose list address is refused and feeds it verdicts through checked, so each card state
 * appears at once. Tests then read the card's labels, buttons and bounds, or click and press keys
 * and wait for the state to follow.
 */
#include "CheckerFixture.h"
#include "support/UniqueTempFolder.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

using namespace orvane::update;
using namespace orvane::update::testing;

namespace
{
// A checker with no server behind it: states come from verdicts handed to it directly.
class UpdateCard : public ::testing::Test
{
public:
    using State = UpdateChecker::State;

    // SetUp sets this on the host so the card is laid out and painted with the kit fonts and
    // palette; TearDown unsets it again.
    pyrel::LookAndFeel lookAndFeel { pyrel::Fonts::fromResources() };
    juce::Component host;
    juce::File temporaryFolder = makeUniqueTempFolder ("aurolen-update-card");
    juce::StringArray pagesOpened;
    std::unique_ptr<UpdateChecker> checker;

    void SetUp() override
    {
        host.setLookAndFeel (&lookAndFeel);
        host.setSize (960, 600);
        temporaryFolder.createDirectory();

        UpdateChecker::Settings s;
        s.manifestUrl = "http://127.0.0.1/updates/manifest.json"; // refused before any request
        s.platformKey = "linux-x86_64";
        s.temporaryFolder = temporaryFolder;
        // Nothing is launched in these tests; a non-empty return would count as a failed launch.
        s.launchInstaller = [] (const juce::File&) { return juce::String ("not in these tests"); };
        s.openInBrowser = [this] (const juce::URL& url) { pagesOpened.add (url.toString (false)); };
        checker = std::make_unique<UpdateChecker> ("Aurolen", "1.0.0", host, nullptr, s);
    }

    void TearDown() override
    {
        checker.reset();
        host.setLookAndFeel (nullptr);
        temporaryFolder.deleteRecursively();
    }

    // A complete verdict for 1.2.0 with a 2500000-byte installer and a 64-character hex hash.
    // Tests change the kind, the notes or single fields.
    static Verdict verdict (Verdict::Kind kind, const juce::String& notes = "Smoother orbits.")
    {
        Verdict v;
        v.kind = kind;
        v.key = "Aurolen";
        v.name = "Gyrelle Aurolen";
        v.notes = notes;
        v.page = "https://orvane.audio/aurolen/1.2.0";
        v.version = *Version::parse ("1.2.0");
        v.url = "https://downloads.orvane.audio/Aurolen-1.2.0-linux-x86_64.deb";
        v.size = 2500000;
        v.sha256 = juce::String::repeatedString ("ab", 32);
        return v;
    }

    void show (Verdict::Kind kind, const juce::String& notes = "Smoother orbits.")
    {
        // Hands the verdict straight to the checker as if a check had just finished, with no OS
        // version known.
        checker->checked (verdict (kind, notes), "linux-x86_64", {});
    }

    UpdateChecker::Overlay& card() { return *checker->getOverlay(); }
};
} // namespace

TEST_F (UpdateCard, CoversTheEditorAndShowsOnlyAnOkWhenUpToDate)
{
    show (Verdict::UpToDate);
    auto& c = card();

    EXPECT_EQ (c.getParentComponent(), &host);
    // The card covers the whole editor, not only the box it draws.
    EXPECT_EQ (c.getBounds(), host.getLocalBounds());
    EXPECT_EQ (c.title.getText(), "You're up to date (1.0.0)");
    EXPECT_EQ (c.body.getText(), "There is no newer version of Gyrelle Aurolen.");
    EXPECT_TRUE (c.primary.isVisible());
    EXPECT_EQ (c.primary.getButtonText(), "OK");
    EXPECT_FALSE (c.secondary.isVisible());
    EXPECT_FALSE (c.notes.isVisible());
    EXPECT_FALSE (c.bar.isVisible());

    c.primary.triggerClick();
    pumpUntil ([&] { return checker->getState() == State::Idle; }, 2000);
    EXPECT_EQ (checker->getState(), State::Idle);
    EXPECT_FALSE (c.isVisible());
}

TEST_F (UpdateCard, NamesThisPlugInWhenTheListDoesNot)
{
    // A default verdict names no product, so the card falls back to a generic name.
    checker->checked (Verdict {}, "linux-x86_64", {});
    EXPECT_EQ (checker->getState(), State::UpToDate);
    EXPECT_EQ (card().body.getText(), "There is no newer version of this plug-in.");
}

TEST_F (UpdateCard, LaysOutTheCardCentredWithButtonsAtTheBottomRight)
{
    show (Verdict::UpdateAvailable);
    auto& c = card();
    auto cardBounds = c.getCardBounds();

    EXPECT_EQ (c.title.getText(), "Version 1.2.0 is available");
    EXPECT_EQ (c.body.getText(), "You have 1.0.0. What's new:");
    EXPECT_EQ (c.notes.getText(), "Smoother orbits.");
    EXPECT_EQ (c.primary.getButtonText(), "Download and install");
    EXPECT_EQ (c.secondary.getButtonText(), "Later");

    // At 960 by 600 the card keeps its full 460 width and is centred: 960 / 2 = 480 across and
    // about 300 down.
    EXPECT_EQ (cardBounds.getWidth(), 460);
    EXPECT_EQ (cardBounds.getCentreX(), 480);
    EXPECT_NEAR (cardBounds.getCentreY(), 300, 1);

    // 22 pixels of padding on each side leave 460 - 44 = 416 for text.
    auto textWidth = 460 - 44;
    EXPECT_EQ (c.title.getBounds().getTopLeft(), cardBounds.getTopLeft().translated (22, 22));
    EXPECT_EQ (c.title.getWidth(), textWidth);
    EXPECT_GT (c.title.getHeight(), 19);
    EXPECT_EQ (c.body.getY(), c.title.getBottom() + 8);
    EXPECT_EQ (c.notes.getY(), c.body.getBottom() + 10);
    EXPECT_EQ (c.notes.getWidth(), textWidth);

    // Room for 140 pixels of notes and more: the notes box takes its most.
    EXPECT_EQ (c.notes.getHeight(), 140);
    // The height is the measured title and body plus fixed parts: 8 between them, 150 for the
    // notes and the 10 above them, 44 of top and bottom padding, and 54 for the button row.
    EXPECT_EQ (cardBounds.getHeight(), c.title.getHeight() + c.body.getHeight() + 8 + 54 + 44 + 150);

    EXPECT_EQ (c.primary.getHeight(), 34);
    EXPECT_EQ (c.primary.getBottom(), cardBounds.getBottom() - 22);
    EXPECT_EQ (c.primary.getRight(), cardBounds.getRight() - 22);
    // The primary button is as wide as its text at height 34, plus 24.
    EXPECT_EQ (c.primary.getWidth(), c.primary.getBestWidthForHeight (34) + 24);
    EXPECT_EQ (c.secondary.getRight(), c.primary.getX() - 10);
    EXPECT_EQ (c.secondary.getWidth(), 96); // "Later" is narrower than 73
    EXPECT_EQ (c.secondary.getBottom(), c.primary.getBottom());
}

TEST_F (UpdateCard, NarrowAndShortEditorsShrinkTheCard)
{
    // At 400 wide there is a 16-pixel margin on each side, so the card narrows to 400 - 32 = 368.
    host.setSize (400, 600);
    show (Verdict::UpdateAvailable);
    EXPECT_EQ (card().getBounds(), host.getLocalBounds());
    EXPECT_EQ (card().getCardBounds().getWidth(), 368);

    // Less than 58 pixels to spare: the notes keep 48 and the card is cut to the editor.
    host.setSize (400, 200);
    card().resized();
    EXPECT_EQ (card().getBounds(), host.getLocalBounds());
    // The height is 200 minus the same 32 of margin, which leaves 168.
    EXPECT_EQ (card().getCardBounds().getHeight(), 200 - 32);

    // Very short: contents are cut from the bottom up, the buttons stay at the bottom.
    host.setSize (400, 100);
    auto cardBounds = card().getCardBounds();
    // The height is 100 - 32 = 68. After 44 of padding the primary button keeps 24 pixels and the
    // notes get none.
    EXPECT_EQ (cardBounds.getHeight(), 68);
    EXPECT_EQ (card().primary.getHeight(), 68 - 44);
    EXPECT_EQ (card().primary.getBottom(), cardBounds.getBottom() - 22);
    EXPECT_LE (card().notes.getBottom(), cardBounds.getBottom() - 22);
    EXPECT_EQ (card().notes.getHeight(), 0);
}

TEST_F (UpdateCard, LongNotesScrollInsideAtMost140Pixels)
{
    juce::StringArray lines;

    for (int i = 0; i < 60; ++i)
        lines.add ("Line " + juce::String (i) + " of the release notes.");

    // 60 lines need far more than 140 pixels, so the box stays at 140 and its text scrolls.
    show (Verdict::UpdateAvailable, lines.joinIntoString ("\n"));
    EXPECT_EQ (card().notes.getHeight(), 140);
    EXPECT_GT (card().notes.getTextHeight(), 140);
    EXPECT_TRUE (card().notes.isReadOnly());

    show (Verdict::UpdateAvailable, {});
    // Empty notes show a placeholder instead of a blank box.
    EXPECT_EQ (card().notes.getText(), "(No release notes.)");
}

TEST_F (UpdateCard, ShowsProblemsWithADownloadPageButton)
{
    show (Verdict::NoInstaller);
    auto& c = card();
    EXPECT_EQ (c.title.getText(), "Version 1.2.0 is available");
    EXPECT_EQ (c.body.getText(), "There is no installer for Linux in this update yet. Please get it from the download page.");
    EXPECT_EQ (c.primary.getButtonText(), "Open download page");
    EXPECT_EQ (c.secondary.getButtonText(), "Close");

    // Clicking the download-page button opens the listed page and closes the card.
    c.primary.triggerClick();
    pumpUntil ([&] { return checker->getState() == State::Idle; }, 2000);
    EXPECT_EQ (pagesOpened, juce::StringArray { "https://orvane.audio/aurolen/1.2.0" });
    EXPECT_FALSE (c.isVisible());

    // Without an https page of its own the maker's site opens.
    auto v = verdict (Verdict::NoInstaller);
    v.page = "http://orvane.audio/aurolen";
    // A page that is not https is not opened; AUROLEN_WEB_URL is opened instead.
    checker->checked (v, "linux-x86_64", {});
    checker->primaryClicked();
    EXPECT_EQ (pagesOpened[1], juce::String (AUROLEN_WEB_URL));
}

TEST_F (UpdateCard, NamesTheSystemVersionsInTheNewerSystemCard)
{
    auto v = verdict (Verdict::NeedsNewerOs);
    v.minOs = "14";
    // The mac-universal key names macOS, and the given OS version fills in what this computer has.
    checker->checked (v, "mac-universal", Version::parse ("13.6"));
    EXPECT_EQ (card().title.getText(), "Version 1.2.0 needs a newer macOS");
    EXPECT_EQ (card().body.getText(), "It needs macOS 14 or later, and this computer has 13.6. The version you have keeps working.");

    // With no OS version known, the clause about this computer is left out, and the Linux key
    // names Linux.
    checker->checked (v, "linux-x86_64", std::nullopt);
    EXPECT_EQ (card().body.getText(), "It needs Linux 14 or later. The version you have keeps working.");
}

TEST_F (UpdateCard, RefusesADownloadFromAHostTheListDoesNotAllow)
{
    // The list named no hosts, so the installer's address is refused before any request.
    show (Verdict::UpdateAvailable);
    checker->primaryClicked();
    // Downloading shows at once, before the worker refuses the host.
    EXPECT_EQ (checker->getState(), State::Downloading);
    EXPECT_EQ (card().title.getText(), juce::String::fromUTF8 ("Downloading Gyrelle Aurolen 1.2.0\xe2\x80\xa6"));
    EXPECT_EQ (card().body.getText(), "You can keep working while it downloads.");
    EXPECT_EQ (card().progressLabel.getText(), "0.0 of 2.5 MB");
    // 2500000 bytes show as 2.5 MB with one decimal, and nothing has been read yet.
    EXPECT_TRUE (card().bar.isVisible());
    EXPECT_FALSE (card().primary.isVisible());
    EXPECT_EQ (card().secondary.getButtonText(), "Cancel");

    ASSERT_TRUE (pumpUntil ([&] { return checker->getState() == State::Problem; }, 5000));
    EXPECT_EQ (checker->getProblemTitle(), "Download refused");
    EXPECT_EQ (checker->getProblemText(), "The installer's address is not one we trust.");
    // The download is refused before the updates folder is even created.
    EXPECT_FALSE (UpdateChecker::updatesFolder (temporaryFolder).exists());
}

TEST_F (UpdateCard, EscapeClosesExceptWhileVerifyingAndEveryKeyIsConsumed)
{
    auto escape = juce::KeyPress (juce::KeyPress::escapeKey);

    // Verifying has no secondary button: Escape does nothing.
    show (Verdict::UpdateAvailable);
    // Opening the installer with nothing downloaded still enters Verifying. The later pump lets
    // that finish before the next step.
    checker->openInstaller();
    ASSERT_EQ (checker->getState(), State::Verifying);
    EXPECT_EQ (card().title.getText(), juce::String::fromUTF8 ("Checking the download\xe2\x80\xa6"));
    EXPECT_EQ (card().progressLabel.getText(), juce::String::fromUTF8 ("Checking size and checksum\xe2\x80\xa6"));
    // A negative value puts the JUCE progress bar into its endless busy style.
    EXPECT_LT (card().bar.getValue(), 0.0);
    EXPECT_FALSE (card().secondary.isVisible());
    // Escape is consumed even when it does nothing.
    EXPECT_TRUE (card().keyPressed (escape));
    EXPECT_EQ (checker->getState(), State::Verifying);
    pumpUntil ([&] { return checker->getState() != State::Verifying; }, 5000);

    // Checking: Escape cancels and closes.
    checker->checkNow();
    ASSERT_EQ (checker->getState(), State::Checking);
    EXPECT_EQ (card().secondary.getButtonText(), "Cancel");
    EXPECT_TRUE (card().keyPressed (escape));
    EXPECT_EQ (checker->getState(), State::Idle);
    EXPECT_FALSE (card().isVisible());
    // The check was cancelled, so its late failure must not bring the card back.
    pumpFor (200);
    EXPECT_EQ (checker->getState(), State::Idle);

    show (Verdict::UpToDate);
    // Every key is consumed, so none reaches the editor underneath, but only Escape closes the
    // card.
    EXPECT_TRUE (card().keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (card().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (checker->getState(), State::UpToDate);
    EXPECT_TRUE (card().keyPressed (escape));
    EXPECT_EQ (checker->getState(), State::Idle);
}

TEST_F (UpdateCard, BlocksTheEditorAndFollowsItsSize)
{
    juce::TextButton underneath ("knob");
    host.setVisible (true);
    host.addAndMakeVisible (underneath);
    underneath.setBounds (10, 10, 100, 100);

    show (Verdict::UpToDate);
    // The card lies above the knob and takes the hit at that point, so the editor below cannot be
    // used while the card shows.
    EXPECT_EQ (host.getComponentAt (50, 50), &card());
    EXPECT_TRUE (card().getWantsKeyboardFocus());

    host.setSize (700, 500);
    EXPECT_EQ (card().getBounds(), juce::Rectangle<int> (0, 0, 700, 500));
    // At 700 wide the card keeps its 460 width; only the cover follows the host.
    EXPECT_EQ (card().getCardBounds().getWidth(), 460);

    checker->close();
    // Once the card is closed, the knob underneath is hit again.
    EXPECT_EQ (host.getComponentAt (50, 50), &underneath);
}

TEST_F (UpdateCard, DimsTheEditorAndDrawsTheCardInTheWindowColour)
{
    show (Verdict::UpToDate);
    juce::Image image (juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
    {
        juce::Graphics g (image);
        // Paints the card alone into a cleared image the size of the host.
        card().paint (g);
    }

    auto dim = image.getPixelAt (5, 5);
    // The dim layer is black at 0.55 alpha, so a corner pixel has that alpha and zero brightness.
    EXPECT_EQ (dim.getAlpha(), juce::Colours::black.withAlpha (0.55f).getAlpha());
    EXPECT_EQ (dim.getBrightness(), 0.0f);

    auto centre = card().getCardBounds().getCentre();
    // The card's centre is filled with the palette's panel colour.
    EXPECT_EQ (image.getPixelAt (centre.x, centre.y), pyrel::palette().panel);

    // The outline is the fill contrasted a little: brighter than the dark panel.
    auto edge = image.getPixelAt (centre.x, card().getCardBounds().getY());
    EXPECT_GT (edge.getBrightness(), pyrel::palette().panel.getBrightness());
}
