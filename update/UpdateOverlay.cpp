/*
 * Turns the checker's state into a modal card and draws it over the editor. configure reads the
 * state, release and version from the checker, sets every text, and shows or hides each child.
 * resized sizes the card from the children that are visible, places them top down and sets the
 * buttons along its bottom edge, so visibility must be settled before layout. Bar draws a progress
 * bar through the look and feel and, while indeterminate, starts its own timer to redraw.
 * refreshProgress is the lighter call that updates only the bar and its label.
 */
#include "update/UpdateOverlay.h"

namespace orvane::update
{
namespace
{
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    // The card is at most maxCardWidth less both margins, 460 px, so an 800 px window gives a 460
    // px card with 416 px for text.
    constexpr int maxCardWidth = 492, margin = 16, padding = 22;
    constexpr int buttonHeight = 34, buttonGap = 10;

    juce::String megabytes (juce::int64 bytes)
    {
        // Decimal megabytes with one decimal place, so 12,345,678 bytes gives "12.3".
        return juce::String ((double) bytes / 1.0e6, 1);
    }
} // namespace

//==============================================================================
UpdateChecker::Overlay::Bar::Bar()
{
    // The inner progress bar is added hidden; it only serves as the component handed to
    // drawProgressBar, and it reads shownValue by reference.
    addChildComponent (style);
}

void UpdateChecker::Overlay::Bar::setValue (double newValue)
{
    value = newValue;
    // shownValue is the value the inner bar reads, so it must follow value on every change.
    shownValue = newValue;
}

void UpdateChecker::Overlay::Bar::paint (juce::Graphics& g)
{
    // The timer is only started while indeterminate and on screen; timerCallback stops it again
    // once either no longer holds.
    if (value < 0.0 && isShowing() && ! isTimerRunning())
        startTimerHz (30);

    // A fraction such as 0.437 is labelled "44%"; a negative value gets no text.
    auto text = value >= 0.0 ? juce::String (juce::roundToInt (100.0 * value)) + "%" : juce::String();
    getLookAndFeel().drawProgressBar (g, style, getWidth(), getHeight(), value, text);
}

void UpdateChecker::Overlay::Bar::resized()
{
    style.setBounds (getLocalBounds());
}

void UpdateChecker::Overlay::Bar::timerCallback()
{
    // Still repaints after stopping, so the last determinate value is drawn once.
    if (value >= 0.0 || ! isShowing())
        stopTimer();

    repaint();
}

//==============================================================================
UpdateChecker::Overlay::Overlay (UpdateChecker& owner) : checker (owner)
{
    // Keyboard focus lets keyPressed see Escape and swallow every other key.
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    title.setFont (juce::Font (19.0f, juce::Font::bold));
    body.setFont (juce::Font (14.5f, juce::Font::plain));
    progressLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    title.setJustificationType (juce::Justification::topLeft);
    body.setJustificationType (juce::Justification::topLeft);
    progressLabel.setJustificationType (juce::Justification::centredLeft);

    // Measured heights are those of the bare text, so the labels draw it without a border.
    for (auto* label : { &title, &body, &progressLabel })
        label->setBorderSize ({});

    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setEscapeAndReturnKeysConsumed (false); // Escape closes the card from the notes too

    primary.setComponentID ("primary");
    secondary.setComponentID ("secondary");

    for (auto* button : { &primary, &secondary })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (true);
    }

    // The primary button's meaning depends on the state, so the checker decides what a click does;
    // the secondary button always closes.
    primary.onClick = [this] { checker.primaryClicked(); };
    secondary.onClick = [this] { checker.close(); };

    // Every child starts hidden; configure decides which of them show.
    for (juce::Component* child : { (juce::Component*) &title, (juce::Component*) &body, (juce::Component*) &notes,
                                    (juce::Component*) &bar, (juce::Component*) &progressLabel,
                                    (juce::Component*) &primary, (juce::Component*) &secondary })
        addChildComponent (child);
}

void UpdateChecker::Overlay::setText (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    // An empty text hides the label, and textHeight gives a hidden label no height, so empty text
    // removes the whole row from the card.
    label.setVisible (text.isNotEmpty());
}

void UpdateChecker::Overlay::setText (juce::Button& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setVisible (text.isNotEmpty());
}

void UpdateChecker::Overlay::configure()
{
    auto& found = checker.getRelease();
    auto name = found.name.isNotEmpty() ? found.name : juce::String ("this plug-in");
    auto v = found.version.toString();
    auto& current = checker.getVersionText();

    juce::String titleText, bodyText, primaryText, secondaryText;
    bool showNotes = false, showProgress = false;

    // Idle sets no text, which leaves title, body and both buttons hidden.
    switch (checker.getState())
    {
        case State::Checking:
            titleText = "Checking for updates" + ellipsis;
            bodyText = "Asking the Orvane update server for the latest version.";
            secondaryText = "Cancel";
            break;

        case State::UpToDate:
            titleText = "You're up to date (" + current + ")";
            bodyText = "There is no newer version of " + name + ".";
            primaryText = "OK";
            break;

        case State::Available:
            titleText = "Version " + v + " is available";
            bodyText = "You have " + current + ". What's new:";
            primaryText = "Download and install";
            secondaryText = "Later";
            showNotes = true;
            break;

        case State::Downloading:
            titleText = "Downloading " + name + " " + v + ellipsis;
            bodyText = "You can keep working while it downloads.";
            secondaryText = "Cancel";
            showProgress = true;
            break;

        case State::Verifying:
            titleText = "Checking the download" + ellipsis;
            bodyText = "Making sure it is exactly the signed release.";
            showProgress = true;
            break;

        case State::ReadyToInstall:
            titleText = "Close your DAW to finish";
            bodyText = "The installer opens next. Save your session and quit your DAW (and any other app using " + name
                       + ") before you click Install -- a plug-in that is in use cannot be replaced.";
            primaryText = "Open the installer";
            secondaryText = "Later";
            break;

        case State::InstallerOpen:
            titleText = "The installer is open";
            bodyText = "Save your work, close your DAW, then follow the installer's steps. " + name + " " + v
                       + " is ready the next time you open your DAW.";
            primaryText = "OK";
            break;

        case State::Problem:
            titleText = checker.getProblemTitle();
            bodyText = checker.getProblemText();
            primaryText = "Open download page";
            secondaryText = "Close";
            break;

        case State::Idle:
            break;
    }

    setText (title, titleText);
    setText (body, bodyText);
    setText (primary, primaryText);
    setText (secondary, secondaryText);

    // The notes are set in the typeface the look and feel gives plain labels.
    notes.setFont (getLookAndFeel().getLabelFont (body).withHeight (14.0f));
    // The notes always get text, even in states that keep them hidden.
    notes.setText (found.notes.isNotEmpty() ? found.notes : juce::String ("(No release notes.)"), false);
    notes.setVisible (showNotes);
    bar.setVisible (showProgress);
    progressLabel.setVisible (showProgress);

    // Visibility is set first because resized and textHeight read it.
    refreshProgress();
    resized();
    repaint();

    // Focus goes to the primary button when there is one, otherwise to the card itself, so Escape
    // still reaches keyPressed.
    if (isShowing())
    {
        if (primary.isVisible())
            primary.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void UpdateChecker::Overlay::refreshProgress()
{
    // While verifying there is no byte count, so the bar turns indeterminate; otherwise 5,000,000
    // of 20,000,000 bytes reads "5.0 of 20.0 MB".
    if (checker.getState() == State::Verifying)
    {
        bar.setValue (-1.0);
        progressLabel.setText ("Checking size and checksum" + ellipsis, juce::dontSendNotification);
    }
    else
    {
        bar.setValue (checker.getProgress());
        progressLabel.setText (megabytes (checker.getDownloadedBytes()) + " of " + megabytes (checker.getInstaller().size)
                                   + " MB",
                               juce::dontSendNotification);
    }

    bar.repaint();
}

bool UpdateChecker::Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        // In Verifying configure gives the secondary button no text, so Escape does nothing until
        // verification ends.
        if (secondary.isVisible() || checker.getState() != State::Verifying)
            checker.close();
    }

    // The editor underneath never sees a key while the card shows.
    return true;
}

//==============================================================================
int UpdateChecker::Overlay::textHeight (juce::Label& label, int width)
{
    // Hidden labels take no height, which keeps the card's size matched to what is shown.
    if (! label.isVisible())
        return 0;

    juce::AttributedString text;
    text.append (label.getText(), getLookAndFeel().getLabelFont (label));
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::topLeft);

    juce::TextLayout layout;
    layout.createLayout (text, (float) width);
    // Rounded up, with 4 px spare so the last line is not clipped.
    return (int) std::ceil (layout.getHeight()) + 4;
}

void UpdateChecker::Overlay::resized()
{
    auto w = getWidth(), h = getHeight();
    auto cardWidth = juce::jmax (0, juce::jmin (w, maxCardWidth) - 2 * margin);
    auto textWidth = juce::jmax (0, cardWidth - 2 * padding);

    auto titleHeight = textHeight (title, textWidth);
    auto bodyHeight = textHeight (body, textWidth);
    auto anyButton = primary.isVisible() || secondary.isVisible();

    // The button row takes 54 px, which is the 34 px button plus 20 px above it. The bar block
    // takes 56 px, the 14 + 18 + 6 + 18 that place uses below.
    auto base = titleHeight + (bodyHeight > 0 ? bodyHeight + 8 : 0) + (anyButton ? 54 : 0)
                + (bar.isVisible() ? 56 : 0) + 2 * padding;

    auto notesHeight = 0;

    if (notes.isVisible())
    {
        auto available = (h - 2 * margin) - base;
        // The notes take the leftover room, capped at 150 including their 10 px gap. A 600 px
        // window with base 200 leaves 368 and gives 140 px of notes. With under 58 px left they
        // still get 48 px, and the card clamp below cuts them.
        notesHeight = available >= 58 ? juce::jmin (available, 150) - 10 : 48;
    }

    // The card never exceeds the window less both margins.
    auto cardHeight = juce::jmax (0, juce::jmin (base + (notes.isVisible() ? notesHeight + 10 : 0), h - 2 * margin));
    card = { (w - cardWidth) / 2, (h - cardHeight) / 2, cardWidth, cardHeight };

    // Top down, each element cut to the room still left, so a short card loses its lower parts.
    auto x = card.getX() + padding, y = card.getY() + padding;
    auto room = juce::jmax (0, cardHeight - 2 * padding);
    auto fullRoom = room;

    auto place = [&] (juce::Component& child, int gap, int height)
    {
        if (! child.isVisible())
            return;

        // Both gap and height are trimmed to the room left, so nothing is placed below the card's
        // padding.
        gap = juce::jmin (gap, room);
        y += gap;
        room -= gap;
        height = juce::jmin (height, room);
        child.setBounds (x, y, textWidth, height);
        y += height;
        room -= height;
    };

    place (title, 0, titleHeight);
    place (body, 8, bodyHeight);
    place (notes, 10, notesHeight);
    place (bar, 14, 18);
    place (progressLabel, 6, 18);

    if (anyButton)
        layOutButtons (card.getBottom() - padding, card.getRight() - padding, juce::jmin (buttonHeight, fullRoom), textWidth);
}

void UpdateChecker::Overlay::layOutButtons (int bottom, int right, int height, int room)
{
    for (auto* button : { &primary, &secondary })
    {
        if (! button->isVisible())
            continue;

        auto best = button->getBestWidthForHeight (buttonHeight);
        // A button whose best width is under 73 px gets a fixed 96 px, otherwise its text width
        // plus 24. The primary button is set rightmost and the secondary to its left. A 150 px
        // best width in 416 px of room gives 174 px, leaving 232 px after the 10 px gap.
        auto width = juce::jmin (best < 73 ? 96 : best + 24, room);
        button->setBounds (right - width, bottom - height, width, height);

        auto gap = juce::jmin (buttonGap, room - width);
        right -= width + gap;
        room -= width + gap;
    }
}

void UpdateChecker::Overlay::paint (juce::Graphics& g)
{
    // The whole overlay dims everything under it; only the card gets the window's background
    // colour.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    auto fill = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (fill);
    g.fillRoundedRectangle (card.toFloat(), 10.0f);

    // The outline is inset by half a pixel so its 1 px stroke falls on whole pixels inside the
    // card.
    auto outline = juce::Rectangle<float> ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                                           (float) juce::jmax (0, card.getWidth() - 1),
                                           (float) juce::jmax (0, card.getHeight() - 1));
    g.setColour (fill.contrasting (0.18f));
    g.drawRoundedRectangle (outline, 10.0f, 1.0f);
}
} // namespace orvane::update
