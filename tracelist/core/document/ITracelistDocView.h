#pragma once

namespace Twinora::Tracelist {

// What the document asks of the tree view when it replaces or empties the forest. The view
// implements it; the document holds it without owning it.
class ITracelistDocView
{
public:
    virtual ~ITracelistDocView() = default;

    // The forest is being replaced: the next full update rebuilds the items from scratch.
    virtual void SetDeleting(int bDeleting) = 0;
    // Whether some link has shown the expired image; cleared when the links go.
    virtual void SetExpiredSeen(int bExpiredSeen) = 0;
    // Disconnects and deletes every watcher, whose current links point into the forest.
    virtual void ResetWatchers() = 0;

protected:
    ITracelistDocView() = default;
    ITracelistDocView(const ITracelistDocView&) = default;
    ITracelistDocView& operator=(const ITracelistDocView&) = default;
};

} // namespace Twinora::Tracelist
