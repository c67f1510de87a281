/*
 * Stands in for the document model and plays silence. What a test sets or wants to read lives in a
 * shared state that outlasts each model, so counts and opened files add up over the models the
 * factory makes, while the tree and the recent list are new in each.
 */
#pragma once

#include "app/DocumentModel.h"
#include "foundation/tree/Identifiers.h"
#include "support/ModelTreeFixture.h"

namespace test_support
{

/** What the fake document models of one test share: the window builds a new model per content. */
struct FakeDocumentState
{
    juce::Array<juce::File> opened;
    bool unsaved = false;
    bool separation = false;
    juce::Array<juce::File> recent;
    int modelsMade = 0;
    int blocksPlayed = 0;
};

/** Records what the shell asks of the document model. */
class FakeDocumentModel final : public DocumentModel
{
public:
    explicit FakeDocumentModel (std::shared_ptr<FakeDocumentState> sharedState)
        : state (std::move (sharedState))
    {
        ++state->modelsMade;

        // Adding a file puts it at the top of the list, so going backwards keeps the order: a, b,
        // c are added as c, b, a and end as a, b, c.
        for (int i = state->recent.size(); --i >= 0;)
            recentFiles.addFile (state->recent[i]);
    }

    KovraValueTree getRootHandle() const override { return tree.rootHandle(); }
    void openProject (const juce::File& file) override { state->opened.add (file); }
    bool hasUnsavedProjects() const override { return state->unsaved; }
    bool currentProjectHasSeparation() const override { return state->separation; }
    juce::RecentlyOpenedFilesList& getRecentFiles() override { return recentFiles; }
    model::ExportController* getExportController() override { return nullptr; }
    double getCurrentSampleRate() const override { return 44100.0; }
    int getCurrentBitsPerSample() const override { return 24; }
    FFAU::LevelMeterSource* getLevelMeterSource() override { return &levels; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override
    {
        ++state->blocksPlayed;
        // Clears only the part of the buffer that was asked for.
        block.clearActiveBufferRegion();
    }

    static DocumentModelFactory factory (std::shared_ptr<FakeDocumentState> state)
    {
        // The copy held by the lambda keeps the state alive for as long as the factory exists.
        return [state] { return std::make_unique<FakeDocumentModel> (state); };
    }

private:
    std::shared_ptr<FakeDocumentState> state;
    ModelTreeFixture tree;
    juce::RecentlyOpenedFilesList recentFiles;
    FFAU::LevelMeterSource levels;
};

} // namespace test_support
