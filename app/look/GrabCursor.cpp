#include "app/look/GrabCursor.h"

namespace vm_app
{

namespace
{

/** The fist in a 16-unit box: the palm, four knuckles above it and the thumb across it. */
juce::Path fist()
{
    juce::Path shape;
    shape.addRoundedRectangle (3.0f, 6.0f, 10.5f, 8.0f, 2.5f);
    const float knuckles[] { 3.0f, 5.6f, 8.2f, 10.8f };
    for (const float x : knuckles)
        shape.addRoundedRectangle (x, x == knuckles[0] || x == knuckles[3] ? 4.5f : 3.5f, 2.7f, 4.5f, 1.3f);
    shape.addRoundedRectangle (1.5f, 8.0f, 3.5f, 3.0f, 1.4f);
    return shape;
}

} // namespace

juce::MouseCursor makeGrabCursor()
{
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    juce::Graphics g (image);
    const auto shape = fist();
    // A wide dark stroke under a white fill leaves one outline round the whole hand.
    g.setColour (juce::Colours::black);
    g.strokePath (shape, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white);
    g.fillPath (shape);
    g.setColour (juce::Colours::black);
    for (const float x : { 5.6f, 8.2f, 10.8f })
        g.drawLine (x, 5.0f, x, 8.0f, 0.8f);
    return { image, 8, 7 };
}

} // namespace vm_app
