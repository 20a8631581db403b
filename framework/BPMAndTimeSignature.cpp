#include "BPMAndTimeSignature.h"

namespace quillon
{

void BPMAndTimeSignature::timerCallback()
{
    if (! changed)
        return;

    for (int i = listeners.size(); --i >= 0;)
    {
        // A listener may have removed itself (or others) during the previous call.
        if (i >= listeners.size())
        {
            i = listeners.size();
            continue;
        }

        listeners.getUnchecked (i)->tempoChanged (bpm, timeSigDenominator, timeSigNumerator);
    }

    changed = false;
}

} // namespace quillon
