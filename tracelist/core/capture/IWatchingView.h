#pragma once

#include "browser/BrowserTypes.h"

namespace Twinora::Tracelist {

// What the watching asks of the view that owns it besides inserting items (ILinkView, through
// the capture rules): the end of every poll is where changes another program made to the options
// are picked up.
class IWatchingView
{
public:
    virtual ~IWatchingView() = default;

    // Called at the end of every timer-0 tick, whether or not the watcher work ran.
    virtual void ReloadChangedOptions() = 0;

    // A window nobody watches yet, reported (nRequest: the CreateWindow call it answers, 0 for
    // none) or found (0): the view may take it as the window it asked for itself (Open
    // Location), watching it and binding it to its link; the page it opened on is then not
    // recorded again as a new root. Returns whether it did.
    virtual bool AdoptOpenedWindow(const Browser::CWindowRef& /*spBrowser*/,
                                   Browser::CCreateRequestId /*nRequest*/)
    {
        return false;
    }

protected:
    IWatchingView() = default;
    IWatchingView(const IWatchingView&) = default;
    IWatchingView& operator=(const IWatchingView&) = default;
};

} // namespace Twinora::Tracelist
