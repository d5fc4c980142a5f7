#pragma once

namespace Twinora {

// What the watching asks of the view that owns it besides inserting items (ILinkView, through
// the capture rules): the end of every poll is where changes another program made to the options
// are picked up.
class IWatchingView
{
public:
    virtual ~IWatchingView() = default;

    // Called at the end of every timer-0 tick, whether or not the watcher work ran.
    virtual void ReloadChangedOptions() = 0;

protected:
    IWatchingView() = default;
    IWatchingView(const IWatchingView&) = default;
    IWatchingView& operator=(const IWatchingView&) = default;
};

} // namespace Twinora
