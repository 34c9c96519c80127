#pragma once
// Plugs the paper CTP into the broker layer (exchange kind 4): the trader set-up that puts the
// in-process factory in the place of the trader library, and the market-data adapter factory of the
// replay. The application calls installPaperCtp once at start-up.

namespace paperCTP {

void installPaperCtp();
// Starts (or resumes) the replay of the kind-4 market-data link, when there is one; the login of a
// kind-4 account calls it once the account is logged in. False when kind 4 has no replay link.
bool startPaperReplay();

}  // namespace paperCTP
