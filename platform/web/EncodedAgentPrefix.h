#ifndef CORVCHIME_ENCODED_AGENT_PREFIX_H
#define CORVCHIME_ENCODED_AGENT_PREFIX_H

// What starts a user agent that travels through the web engine in its encoded form (see
// UserAgentHeader.h); shared by the application and the web process extension, which is C.
#define CORVCHIME_ENCODED_AGENT_PREFIX "CorvchimeEncodedAgent/"

#endif
