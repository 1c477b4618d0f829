//===- TableAdapters.h - One face for every table of the report -*- C++ -*-===//
//
// Each adapter wraps one container behind the operations that the benchmarks
// time: Insert, Contains, Remove, a walk (ForEach), and, for the containers
// that keep insertion order, the element at a position and the position of an
// element (1-based). Maps store the key's own value as the associated
// pointer. An adapter adds nothing that the container's user would not write.
//
// Flags: Ordered (walks in insertion order and has positions), LinearRemove
// (an order-keeping erase that moves the elements behind it: O(N) each).
//
//===----------------------------------------------------------------------===//
#ifndef ZORBENCH_TABLEADAPTERS_H
#define ZORBENCH_TABLEADAPTERS_H

#include "LimitTable.h"
#include "ZorBucketCount.h"
#include "ZorPointerMap.h"
#include "ZorPointerSet.h"
#include "ZorTagMap.h"
#include "ZorTestTables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#if defined(ZOR_BENCH_HAVE_TSL)
#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>
#endif
#if defined(ZOR_BENCH_HAVE_LLVM)
#include <llvm/ADT/MapVector.h>
#include <llvm/ADT/SetVector.h>
#endif
#if defined(ZOR_BENCH_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#endif

namespace ZorBench {

inline unsigned int TagOf(const void* Key) {
  return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(Key));
}
/// The key of a tag, as the walks of the tag-keyed maps hand it on.
inline const void* KeyOfTag(unsigned int Tag) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(Tag));
}

//===-- The library's tables ----------------------------------------------===//

/// What the library's tables share whatever their key: the count, the walk
/// in insertion order, the element at a position and the bucket count.
template <class Table> class ZorTableAdapterBase {
public:
  /// A bucket count, as a type of its own: only an adapter that asks for
  /// one is built from the key count (CountPhases).
  struct BucketCount {
    unsigned int Value;
  };
  ZorTableAdapterBase() = default;
  explicit ZorTableAdapterBase(BucketCount Count) : T(Count.Value) {}
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = false;
  int Size() const { return T.GetNbElems(); }
  template <class F> void ForEach(F&& Fn) const {
    auto* It = T.GetIterator();
    for (; !It->End(); ++*It)
      Fn(It->GetElem());
    It->Release();
  }
  const void* ElemAt(int Position) const {
    void* Element = nullptr;
    T.GetElem(Position, Element);
    return Element;
  }
  double Buckets() const { return T.BucketCount(); }

protected:
  ZorTest::Exposed<Table> T;
};

/// A ZorHashTable, or a table derived from it, used as a set.
template <class Table> class ZorSetAdapter : public ZorTableAdapterBase<Table> {
public:
  using ZorTableAdapterBase<Table>::ZorTableAdapterBase;
  void Insert(const void* Key) { T.Insert(Key); }
  bool Contains(const void* Key) const { return T.Contains(Key) != 0; }
  void Remove(const void* Key) { T.Remove(Key); }
  int IndexOf(const void* Key) const { return T.GetIndex(Key); }

private:
  using ZorTableAdapterBase<Table>::T;
};

/// ZorHashTable with its own index behind a virtual EvalIndex override that
/// hands on to it: the same chains and growth, through the insertion that a
/// table with an index of its own takes. The reference that shows whether
/// the library's table still computes its index inline (callgrind.sh --gate).
class VirtualIndexTable : public ZorHashTable {
public:
  using ZorHashTable::ZorHashTable;

protected:
  int EvalIndex(const void* Element) const override { return ZorHashTable::EvalIndex(Element); }
};

/// A tag table (vertex by tag) through its tag operations; its inherited
/// operations give positions.
template <class Table, class Vertex> class ZorTagAdapter : public ZorTableAdapterBase<Table> {
public:
  using ZorTableAdapterBase<Table>::ZorTableAdapterBase;
  void Insert(const void* Key) { T.Insert(TagOf(Key), static_cast<const Vertex*>(Key)); }
  bool Contains(const void* Key) const { return T.Contains(TagOf(Key)) != 0; }
  void Remove(const void* Key) { T.Remove(TagOf(Key)); }
  int IndexOf(const void* Key) const { return T.GetIndex(Key, nullptr); }

private:
  using ZorTableAdapterBase<Table>::T;
};

/// A tag table built for the N tags it will hold (ZorBucketCount::ForTags).
template <class Table, class Vertex>
class ZorPresizedTagAdapter : public ZorTagAdapter<Table, Vertex> {
public:
  explicit ZorPresizedTagAdapter(int N)
      : ZorTagAdapter<Table, Vertex>({ZorBucketCount::ForTags(static_cast<unsigned int>(N))}) {}
};

/// A set built for the N keys it will hold: the tags' count
/// (ZorBucketCount::ForTags), under which no insertion of tags 1..N grows the
/// array, so that its count is the insertion's own.
template <class Table> class ZorPresizedSetAdapter : public ZorSetAdapter<Table> {
public:
  explicit ZorPresizedSetAdapter(int N)
      : ZorSetAdapter<Table>({ZorBucketCount::ForTags(static_cast<unsigned int>(N))}) {}
};

//===-- The header-only layer ---------------------------------------------===//

/// The typed containers as their users write them: range-for for the walk,
/// their own names for the rest. The keys stand for pointers to a client's
/// records (BenchKey is never defined); maps store the key as its value.
/// Each wraps the Exposed form of its default table, which overrides
/// nothing, for the bucket count.
struct BenchKey;

inline BenchKey* AsKey(const void* Key) { return static_cast<BenchKey*>(const_cast<void*>(Key)); }

template <class Container> class TypedAdapterBase {
public:
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = false;
  int Size() const { return T.GetNbElems(); }
  double Buckets() const { return T.Raw().BucketCount(); }

protected:
  Container T;
};

class TypedSetAdapter
    : public TypedAdapterBase<ZorPointerSet<const BenchKey, ZorTest::Exposed<ZorHashTable>>> {
public:
  void Insert(const void* Key) { T.Insert(AsKey(Key)); }
  bool Contains(const void* Key) const { return T.Contains(AsKey(Key)); }
  void Remove(const void* Key) { T.Remove(AsKey(Key)); }
  template <class F> void ForEach(F&& Fn) const {
    for (const BenchKey* Key : T)
      Fn(Key);
  }
  const void* ElemAt(int Position) const { return T.GetElem(Position); }
  int IndexOf(const void* Key) const { return T.GetIndex(AsKey(Key)); }
};

class TypedMapAdapter
    : public TypedAdapterBase<
          ZorPointerMap<const BenchKey, BenchKey, ZorTest::Exposed<ZorHashTableWithAssoc>>> {
public:
  void Insert(const void* Key) { T.Insert(AsKey(Key), AsKey(Key)); }
  bool Contains(const void* Key) const { return T.Contains(AsKey(Key)); }
  void Remove(const void* Key) { T.Remove(AsKey(Key)); }
  template <class F> void ForEach(F&& Fn) const {
    for (auto [Key, Value] : T)
      Fn(Key);
  }
  const void* ElemAt(int Position) const {
    const auto Entry = T.GetElemAndAssoc(Position);
    return Entry ? Entry->Elem : nullptr;
  }
  int IndexOf(const void* Key) const { return T.GetIndex(AsKey(Key)); }
};

/// The vertex tag map; the walk hands on the tag, which is the key.
class TypedTagMapAdapter
    : public TypedAdapterBase<ZorTagMap<ZorVertex, ZorTest::Exposed<ZorVertexTagVertexHashTable>>> {
public:
  void Insert(const void* Key) {
    T.Insert(TagOf(Key), static_cast<ZorVertex*>(const_cast<void*>(Key)));
  }
  bool Contains(const void* Key) const { return T.Contains(TagOf(Key)); }
  void Remove(const void* Key) { T.Remove(TagOf(Key)); }
  template <class F> void ForEach(F&& Fn) const {
    for (auto [Tag, Vertex] : T)
      Fn(KeyOfTag(Tag));
  }
  const void* ElemAt(int Position) const {
    void* Element = nullptr;
    T.Raw().GetElem(Position, Element);
    return Element;
  }
  int IndexOf(const void* Key) const { return T.GetIndex(TagOf(Key)); }
};

//===-- The design's limit ------------------------------------------------===//

template <bool WithAssoc, bool Mixed = false> class LimitAdapter {
public:
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = false;
  void Insert(const void* Key) { T.Insert(Key, Key); }
  bool Contains(const void* Key) const { return T.Contains(Key); }
  void Remove(const void* Key) { T.Remove(Key); }
  int Size() const { return T.Size(); }
  template <class F> void ForEach(F&& Fn) const {
    for (const auto* A = T.First(); A; A = A->NextInOrder)
      Fn(A->Elem);
  }
  const void* ElemAt(int Position) const {
    const auto* A = T.AtPosition(Position);
    return A ? A->Elem : nullptr;
  }
  int IndexOf(const void* Key) const { return T.PositionOf(Key); }
  double Buckets() const { return T.BucketCount(); }

private:
  LimitTable<WithAssoc, Mixed> T;
};

/// The limit table behind one out-of-line call per operation, as the
/// library's exported interface forces on every client: what the call
/// boundary alone costs, beside the inlined limit.
template <bool WithAssoc> class LimitCallAdapter : public LimitAdapter<WithAssoc> {
  using Base = LimitAdapter<WithAssoc>;

public:
  [[gnu::noinline]] void Insert(const void* Key) { Base::Insert(Key); }
  [[gnu::noinline]] bool Contains(const void* Key) const { return Base::Contains(Key); }
  [[gnu::noinline]] void Remove(const void* Key) { Base::Remove(Key); }
};

//===-- Standard containers -----------------------------------------------===//

// The containers with the standard's interface hold the key (sets) or the
// key with itself as the associated pointer (maps).
template <class Container>
constexpr bool IsMap = !std::is_same_v<typename Container::value_type, const void*>;

template <class Container> void InsertKey(Container& C, const void* Key) {
  if constexpr (IsMap<Container>)
    C.emplace(Key, const_cast<void*>(Key));
  else
    C.insert(Key);
}

template <class Value> const void* KeyOf(const Value& V) {
  if constexpr (std::is_same_v<Value, const void*>)
    return V;
  else
    return V.first;
}

/// What a container calls its buckets. absl's tables have no bucket_count();
/// their capacity is their number of slots.
template <class Container> double BucketsOf(const Container& C) {
  return static_cast<double>(C.bucket_count());
}
#if defined(ZOR_BENCH_HAVE_ABSL)
template <class... Args> double BucketsOf(const absl::flat_hash_set<Args...>& C) {
  return static_cast<double>(C.capacity());
}
template <class... Args> double BucketsOf(const absl::flat_hash_map<Args...>& C) {
  return static_cast<double>(C.capacity());
}
#endif

/// A hash set or map without order (std::unordered_set/map, absl's flat
/// tables): no positions.
template <class Container> class UnorderedAdapter {
public:
  static constexpr bool Ordered = false;
  static constexpr bool LinearRemove = false;
  void Insert(const void* Key) { InsertKey(T, Key); }
  bool Contains(const void* Key) const { return T.find(Key) != T.end(); }
  void Remove(const void* Key) { T.erase(Key); }
  int Size() const { return static_cast<int>(T.size()); }
  template <class F> void ForEach(F&& Fn) const {
    for (const auto& Value : T)
      Fn(KeyOf(Value));
  }
  const void* ElemAt(int) const { return nullptr; }
  int IndexOf(const void*) const { return 0; }
  double Buckets() const { return BucketsOf(T); }

private:
  Container T;
};
using StdUnorderedSetAdapter = UnorderedAdapter<std::unordered_set<const void*>>;
using StdUnorderedMapAdapter = UnorderedAdapter<std::unordered_map<const void*, void*>>;

/// std::unordered_map from the 32-bit tag to the vertex: what a user of the
/// tag tables writes with the standard containers, and the walk that
/// ZorTagMap's, which hands on the same tags, is held to.
class StdTagMapAdapter {
public:
  static constexpr bool Ordered = false;
  static constexpr bool LinearRemove = false;
  void Insert(const void* Key) { T.emplace(TagOf(Key), static_cast<const ZorVertex*>(Key)); }
  bool Contains(const void* Key) const { return T.find(TagOf(Key)) != T.end(); }
  void Remove(const void* Key) { T.erase(TagOf(Key)); }
  int Size() const { return static_cast<int>(T.size()); }
  template <class F> void ForEach(F&& Fn) const {
    for (const auto& Entry : T)
      Fn(KeyOfTag(Entry.first));
  }
  const void* ElemAt(int) const { return nullptr; }
  int IndexOf(const void*) const { return 0; }
  double Buckets() const { return static_cast<double>(T.bucket_count()); }

private:
  std::unordered_map<unsigned int, const ZorVertex*> T;
};

/// std::unordered_map into a std::list: the one standard combination with the
/// library's guarantees (O(1) erase that keeps order, iterators that survive
/// rehash). Positions walk the list, as the library's walk its order.
template <bool WithAssoc> class StdMapListAdapter {
public:
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = false;
  void Insert(const void* Key) {
    auto Found = Index.find(Key);
    if (Found != Index.end())
      return;
    Index.emplace_hint(Found, Key, Order.insert(Order.end(), Entry{Key, const_cast<void*>(Key)}));
  }
  bool Contains(const void* Key) const { return Index.find(Key) != Index.end(); }
  void Remove(const void* Key) {
    auto Found = Index.find(Key);
    if (Found == Index.end())
      return;
    Order.erase(Found->second);
    Index.erase(Found);
  }
  int Size() const { return static_cast<int>(Index.size()); }
  template <class F> void ForEach(F&& Fn) const {
    for (const Entry& E : Order)
      Fn(E.Key);
  }
  const void* ElemAt(int Position) const {
    if (Position <= 0 || Position > Size())
      return nullptr;
    return std::next(Order.begin(), Position - 1)->Key;
  }
  int IndexOf(const void* Key) const {
    auto Found = Index.find(Key);
    if (Found == Index.end())
      return 0;
    const typename std::list<Entry>::const_iterator Where = Found->second;
    return static_cast<int>(std::distance(Order.cbegin(), Where)) + 1;
  }
  double Buckets() const { return static_cast<double>(Index.bucket_count()); }

private:
  struct KeyOnly {
    const void* Key;
    KeyOnly(const void* K, void*) : Key(K) {}
  };
  struct KeyAndAssoc {
    const void* Key;
    void* Assoc;
  };
  using Entry = std::conditional_t<WithAssoc, KeyAndAssoc, KeyOnly>;
  std::list<Entry> Order;
  std::unordered_map<const void*, typename std::list<Entry>::iterator> Index;
};

//===-- Optional peers ----------------------------------------------------===//

#if defined(ZOR_BENCH_HAVE_TSL)
/// tsl's ordered containers: a hash index into a vector of values. Ordered
/// erase shifts the vector behind the element (O(N)).
template <class Container> class TslAdapter {
public:
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = true;
  void Insert(const void* Key) { InsertKey(T, Key); }
  bool Contains(const void* Key) const { return T.find(Key) != T.end(); }
  void Remove(const void* Key) { T.erase(Key); }
  int Size() const { return static_cast<int>(T.size()); }
  template <class F> void ForEach(F&& Fn) const {
    for (auto It = T.begin(); It != T.end(); ++It)
      Fn(KeyOf(*It));
  }
  const void* ElemAt(int Position) const {
    if (Position <= 0 || Position > Size())
      return nullptr;
    return KeyOf(*T.nth(static_cast<std::size_t>(Position - 1)));
  }
  int IndexOf(const void* Key) const {
    auto Found = T.find(Key);
    return Found == T.end() ? 0 : static_cast<int>(Found - T.begin()) + 1;
  }
  double Buckets() const { return static_cast<double>(T.bucket_count()); }

private:
  Container T;
};
using TslSetAdapter = TslAdapter<tsl::ordered_set<const void*>>;
using TslMapAdapter = TslAdapter<tsl::ordered_map<const void*, void*>>;
#endif

#if defined(ZOR_BENCH_HAVE_LLVM)
/// llvm::SetVector / MapVector: a hash index beside a vector. Removal keeps
/// order by moving the vector's tail (O(N)); the position of an element is
/// a scan of the vector for SetVector, an iterator difference for MapVector.
class LlvmSetVectorAdapter {
public:
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = true;
  void Insert(const void* Key) { T.insert(Key); }
  bool Contains(const void* Key) const { return T.count(Key) != 0; }
  void Remove(const void* Key) { T.remove(Key); }
  int Size() const { return static_cast<int>(T.size()); }
  template <class F> void ForEach(F&& Fn) const {
    for (const void* Key : T)
      Fn(Key);
  }
  const void* ElemAt(int Position) const {
    if (Position <= 0 || Position > Size())
      return nullptr;
    return T[static_cast<unsigned>(Position - 1)];
  }
  int IndexOf(const void* Key) const {
    if (!T.count(Key))
      return 0;
    return static_cast<int>(std::find(T.begin(), T.end(), Key) - T.begin()) + 1;
  }
  double Buckets() const { return -1; }

private:
  llvm::SetVector<const void*> T;
};

class LlvmMapVectorAdapter {
public:
  static constexpr bool Ordered = true;
  static constexpr bool LinearRemove = true;
  void Insert(const void* Key) { T.insert({Key, const_cast<void*>(Key)}); }
  bool Contains(const void* Key) const { return T.find(Key) != T.end(); }
  void Remove(const void* Key) { T.erase(Key); }
  int Size() const { return static_cast<int>(T.size()); }
  template <class F> void ForEach(F&& Fn) const {
    for (const auto& Entry : T)
      Fn(Entry.first);
  }
  const void* ElemAt(int Position) const {
    if (Position <= 0 || Position > Size())
      return nullptr;
    return (T.begin() + (Position - 1))->first;
  }
  int IndexOf(const void* Key) const {
    auto Found = T.find(Key);
    return Found == T.end() ? 0 : static_cast<int>(Found - T.begin()) + 1;
  }
  double Buckets() const { return -1; }

private:
  llvm::MapVector<const void*, void*> T;
};
#endif

#if defined(ZOR_BENCH_HAVE_ABSL)
using AbslSetAdapter = UnorderedAdapter<absl::flat_hash_set<const void*>>;
using AbslMapAdapter = UnorderedAdapter<absl::flat_hash_map<const void*, void*>>;
#endif

} // namespace ZorBench

#endif // ZORBENCH_TABLEADAPTERS_H
