// Host scene node.
#include "host/INode.h"

void INode::SetName(const char* n) {
    name = n ? n : "";
    NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
}

void INode::SetNodeTM(const Matrix3& tm) {
    nodeTM = tm;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}
